#include "core/schema_design/diagram_progress.hpp"

#include "base/overloaded.hpp"

namespace ondrel::schema_design {

std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) noexcept {
  // A signed 64-bit count of clock ticks always fits once turned into milliseconds; only a clock
  // that stepped back needs a floor.
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

Json diagram_progress_payload(std::string_view request_id, std::uint64_t elapsed_ms, const DiagramProgressStage& stage) {
  Json object = Json::object();
  object["requestId"] = std::string(request_id);
  object["elapsedMs"] = elapsed_ms;
  std::visit(Overloaded{
                 [&](const DiagramConnected& s) {
                   object["stage"] = "connected";
                   object["roundTripMs"] = s.round_trip_ms;
                 },
                 [&](const DiagramTables& s) {
                   object["stage"] = "tables";
                   Json tables = Json::array();
                   for (const auto& table : s.tables) {
                     Json entry = Json::object();
                     entry["schemaName"] = table.schema_name;
                     entry["name"] = table.name;
                     tables.push_back(std::move(entry));
                   }
                   object["tables"] = std::move(tables);
                 },
                 [&](const DiagramRelationships& s) {
                   object["stage"] = "relationships";
                   Json pairs = Json::array();
                   for (const auto& [from, to] : s.pairs) pairs.push_back(Json::array({from, to}));
                   object["pairs"] = std::move(pairs);
                 },
                 [&](const DiagramColumns& s) {
                   object["stage"] = "columns";
                   object["count"] = s.count;
                 },
             },
             stage);
  return object;
}

std::optional<Json> diagram_progress_event(const std::optional<std::string>& request_id,
                                           std::chrono::steady_clock::time_point started,
                                           const DiagramProgressStage& stage) {
  if (!request_id) return std::nullopt;
  const std::uint64_t elapsed = whole_milliseconds(std::chrono::steady_clock::now() - started);
  return diagram_progress_payload(*request_id, elapsed, stage);
}

}  // namespace ondrel::schema_design
