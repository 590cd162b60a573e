#include "core/schema_brief/brief_orphan_candidate.hpp"

namespace ondrel::schema_brief {

json::Read<BriefOrphanCandidate> BriefOrphanCandidate::from_json(const Json& value) {
  return json::read_record<BriefOrphanCandidate>(value, "struct BriefOrphanCandidate", 6,
                                                 [&](json::RecordReader& r, BriefOrphanCandidate& out) {
                                                   r.required("sourceSchema", out.source_schema);
                                                   r.required("sourceTable", out.source_table);
                                                   r.required("sourceColumn", out.source_column);
                                                   r.required("targetSchema", out.target_schema);
                                                   r.required("targetTable", out.target_table);
                                                   r.required("targetColumn", out.target_column);
                                                 });
}

}  // namespace ondrel::schema_brief
