#pragma once
// Small answer records of the index pane, the table watch and the SQL library, written as compact
// JSON with their keys in a fixed order. Absent values are written as null, never left out.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.hpp"
#include "contracts/json.hpp"

namespace ondrel::table_data {

struct IndexBloatEstimate {
  std::string checked_at;
  std::optional<std::string> unavailable_reason;
  std::optional<std::int64_t> actual_bytes;
  std::optional<std::int64_t> expected_bytes;
  std::optional<std::int64_t> wasted_bytes;
  std::optional<double> wasted_ratio;  // written as null when not finite
};

struct IndexSampleColumn {
  std::string label;
  bool is_key = false;
  bool descending = false;
};

struct IndexSamplePayload {
  std::vector<IndexSampleColumn> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::uint32_t limit = 0;
};

struct WatchProbeResult {
  std::string session_generation;
  std::optional<std::string> token;
  std::uint64_t elapsed_ms = 0;
};

struct SqlLibraryEntry {
  std::string directory;
  std::string file_name;
  std::optional<std::uint64_t> modified_at;
  std::uint64_t size = 0;
};

Expected<std::string, json::WriteError> index_bloat_estimate_json(IndexBloatEstimate estimate);
Expected<std::string, json::WriteError> index_sample_json(IndexSamplePayload sample);
Expected<std::string, json::WriteError> watch_probe_result_json(WatchProbeResult result);
// The listing as one JSON array, in the lister's order.
Expected<std::string, json::WriteError> sql_library_json(std::vector<SqlLibraryEntry> entries);

// Elapsed time since `started` in whole milliseconds (saturating); a start in the future counts 0.
WatchProbeResult build_watch_probe_result(std::string session_id, std::optional<std::string> token,
                                          std::chrono::steady_clock::time_point started,
                                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace ondrel::table_data
