#pragma once
// How far an ER diagram load has come, as the page hears it, tagged with the request identity the
// page chose. A load without a request identity reports nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel::schema_design {

inline constexpr std::string_view kSchemaDiagramProgressEvent = "schema-diagram-progress";

struct DiagramTableName {
  std::string schema_name;
  std::string name;
};

// One stage, in the order a load reports them.
struct DiagramConnected {
  std::uint64_t round_trip_ms = 0;
};
struct DiagramTables {
  std::vector<DiagramTableName> tables;
};
// Indexes into the tables stage's list: referencing table first, referenced table second.
struct DiagramRelationships {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
};
struct DiagramColumns {
  std::uint32_t count = 0;
};
using DiagramProgressStage = std::variant<DiagramConnected, DiagramTables, DiagramRelationships, DiagramColumns>;

// Whole milliseconds, rounded down.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) noexcept;

// {"requestId", "elapsedMs", "stage", then the stage's own key: "roundTripMs", "tables" (objects
// {"schemaName", "name"}), "pairs" (two-element arrays) or "count"}.
Json diagram_progress_payload(std::string_view request_id, std::uint64_t elapsed_ms, const DiagramProgressStage& stage);

// The payload to send for a stage, or none when the load has no request identity.
std::optional<Json> diagram_progress_event(const std::optional<std::string>& request_id,
                                           std::chrono::steady_clock::time_point started,
                                           const DiagramProgressStage& stage);

}  // namespace ondrel::schema_design
