#pragma once
// Which features work on which database engine: a checked-in JSON contract built into the program
// as text, parsed once on the first lookup and read-only afterwards. An engine that is not in the
// table supports nothing; identifiers match byte for byte, case included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace ondrel {

enum class EngineFeature : std::uint8_t {
#define ONDREL_ENGINE_FEATURE(name) name,
#include "contracts/engine_capability_features.inc"
#undef ONDREL_ENGINE_FEATURE
};

inline constexpr std::size_t kEngineFeatureCount = 0
#define ONDREL_ENGINE_FEATURE(name) +1
#include "contracts/engine_capability_features.inc"
#undef ONDREL_ENGINE_FEATURE
    ;

// The flag's key in the contract document.
std::string_view engine_feature_key(EngineFeature feature) noexcept;

struct EngineCapabilities;
using EngineCapabilityRegistry = std::map<std::string, EngineCapabilities, std::less<>>;

struct EngineCapabilities {
  std::string label;
  std::array<bool, kEngineFeatureCount> features{};

  bool supports(EngineFeature feature) const noexcept { return features[static_cast<std::size_t>(feature)]; }

  // The process-wide registry, parsed from the built-in document by the first caller (others wait
  // for it); lock-free afterwards. A document that breaks the parsing rules is a build defect:
  // the load aborts the process with the reason.
  static const EngineCapabilityRegistry& load();
};

// The engine's record, or nullptr when the identifier is not in the table. Allocates nothing.
const EngineCapabilities* find_engine_capabilities(std::string_view engine);

// False for an engine that is not in the table.
bool engine_supports(std::string_view engine, EngineFeature feature);

// The built-in contract document.
std::string_view engine_capabilities_document() noexcept;

// Strict parse: one JSON object of engine identifiers, each an object with exactly the label and
// every flag, each once, of the right type. The error names the first fault found.
Expected<EngineCapabilityRegistry, std::string> parse_engine_capabilities(std::string_view document);

// The registry of `document`, or a fault (message on stderr, then abort) when it does not parse.
EngineCapabilityRegistry engine_capabilities_or_fault(std::string_view document);

}  // namespace ondrel
