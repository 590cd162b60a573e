#include "core/table_data/page_records.hpp"

#include <cmath>
#include <limits>

namespace ondrel::table_data {
namespace {

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Expected<std::string, json::WriteError> index_bloat_estimate_json(IndexBloatEstimate estimate) {
  Json out = Json::object();
  out["checkedAt"] = std::move(estimate.checked_at);
  out["unavailableReason"] = or_null(estimate.unavailable_reason);
  out["actualBytes"] = or_null(estimate.actual_bytes);
  out["expectedBytes"] = or_null(estimate.expected_bytes);
  out["wastedBytes"] = or_null(estimate.wasted_bytes);
  const bool finite = estimate.wasted_ratio && std::isfinite(*estimate.wasted_ratio);
  out["wastedRatio"] = finite ? Json(*estimate.wasted_ratio) : Json(nullptr);
  return json::to_compact_text(out);
}

Expected<std::string, json::WriteError> index_sample_json(IndexSamplePayload sample) {
  Json columns = Json::array();
  for (IndexSampleColumn& column : sample.columns) {
    Json entry = Json::object();
    entry["label"] = std::move(column.label);
    entry["isKey"] = column.is_key;
    entry["descending"] = column.descending;
    columns.push_back(std::move(entry));
  }
  Json rows = Json::array();
  for (const auto& row : sample.rows) {
    Json cells = Json::array();
    for (const auto& cell : row) cells.push_back(or_null(cell));
    rows.push_back(std::move(cells));
  }
  Json out = Json::object();
  out["columns"] = std::move(columns);
  out["rows"] = std::move(rows);
  out["limit"] = sample.limit;
  return json::to_compact_text(out);
}

Expected<std::string, json::WriteError> watch_probe_result_json(WatchProbeResult result) {
  Json out = Json::object();
  out["sessionGeneration"] = std::move(result.session_generation);
  out["token"] = or_null(result.token);
  out["elapsedMs"] = result.elapsed_ms;
  return json::to_compact_text(out);
}

Expected<std::string, json::WriteError> sql_library_json(std::vector<SqlLibraryEntry> entries) {
  Json out = Json::array();
  for (SqlLibraryEntry& entry : entries) {
    Json item = Json::object();
    item["directory"] = std::move(entry.directory);
    item["fileName"] = std::move(entry.file_name);
    item["modifiedAt"] = or_null(entry.modified_at);
    item["size"] = entry.size;
    out.push_back(std::move(item));
  }
  return json::to_compact_text(out);
}

WatchProbeResult build_watch_probe_result(std::string session_id, std::optional<std::string> token,
                                          std::chrono::steady_clock::time_point started,
                                          std::chrono::steady_clock::time_point now) {
  std::uint64_t elapsed = 0;
  if (now > started) {
    const auto span = now - started;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds).count();
    const auto whole = static_cast<std::uint64_t>(seconds.count());
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    elapsed = whole > (kMax - 999) / 1000 ? kMax : whole * 1000 + static_cast<std::uint64_t>(nanos) / 1'000'000;
  }
  return WatchProbeResult{std::move(session_id), std::move(token), elapsed};
}

}  // namespace ondrel::table_data
