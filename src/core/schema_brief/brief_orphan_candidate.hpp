#pragma once
// A column pair that may be an undeclared reference, which "probe_brief_orphans" counts the
// orphans of.

#include <string>

#include "contracts/json_reader.hpp"

namespace ondrel::schema_brief {

// Six required texts; also read as an array in this order.
struct BriefOrphanCandidate {
  std::string source_schema;
  std::string source_table;
  std::string source_column;
  std::string target_schema;
  std::string target_table;
  std::string target_column;

  static json::Read<BriefOrphanCandidate> from_json(const Json& value);
};

}  // namespace ondrel::schema_brief
