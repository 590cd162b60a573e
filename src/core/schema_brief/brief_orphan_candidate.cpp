#include "core/schema_brief/brief_orphan_candidate.hpp"

namespace ondrel::schema_brief {

json::Read<BriefOrphanCandidate> BriefOrphanCandidate::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct BriefOrphanCandidate", 6);
  if (!reader) return Unexpected(std::move(reader).error());
  BriefOrphanCandidate out;
  reader->required("sourceSchema", out.source_schema);
  reader->required("sourceTable", out.source_table);
  reader->required("sourceColumn", out.source_column);
  reader->required("targetSchema", out.target_schema);
  reader->required("targetTable", out.target_table);
  reader->required("targetColumn", out.target_column);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::schema_brief
