#include "contracts/engine_capabilities.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "contracts/engine_capabilities_document.hpp"
#include "contracts/json.hpp"

namespace ondrel {
namespace {

constexpr std::array<std::string_view, kEngineFeatureCount> kFeatureKeys = {
#define ONDREL_ENGINE_FEATURE(name) #name,
#include "contracts/engine_capability_features.inc"
#undef ONDREL_ENGINE_FEATURE
};

constexpr std::string_view kLabelKey = "label";

Expected<EngineCapabilities, std::string> parse_record(const std::string& engine, const Json& value) {
  const std::string where = "engine \"" + engine + "\": ";
  if (!value.is_object()) return Unexpected(where + "value is not an object");
  EngineCapabilities record;
  bool has_label = false;
  std::array<bool, kEngineFeatureCount> seen{};
  for (const auto& [key, field] : value.items()) {
    if (key == kLabelKey) {
      const auto label = json::string(field);
      if (!label) return Unexpected(where + "\"label\" is not a string");
      record.label = std::string(*label);
      has_label = true;
      continue;
    }
    std::size_t index = 0;
    while (index < kFeatureKeys.size() && kFeatureKeys[index] != key) ++index;
    if (index == kFeatureKeys.size()) return Unexpected(where + "unknown key \"" + key + "\"");
    const auto flag = json::boolean(field);
    if (!flag) return Unexpected(where + "\"" + key + "\" is not a boolean");
    record.features[index] = *flag;
    seen[index] = true;
  }
  if (!has_label) return Unexpected(where + "missing key \"label\"");
  for (std::size_t index = 0; index < seen.size(); ++index) {
    if (!seen[index]) return Unexpected(where + "missing key \"" + std::string(kFeatureKeys[index]) + "\"");
  }
  return record;
}

}  // namespace

std::string_view engine_feature_key(EngineFeature feature) noexcept {
  return kFeatureKeys[static_cast<std::size_t>(feature)];
}

std::string_view engine_capabilities_document() noexcept { return kEngineCapabilitiesDocument; }

Expected<EngineCapabilityRegistry, std::string> parse_engine_capabilities(std::string_view document) {
  // Duplicate keys are refused by the parser itself: a repeated flag would otherwise hide in the
  // object and the last value would silently win.
  auto parsed = json::parse_unique_keys(document);
  if (!parsed) return Unexpected(parsed.error().message);
  if (!parsed->is_object()) return Unexpected(std::string("the document is not a JSON object"));
  EngineCapabilityRegistry registry;
  for (const auto& [engine, value] : parsed->items()) {
    auto record = parse_record(engine, value);
    if (!record) return Unexpected(std::move(record).error());
    registry.emplace(engine, std::move(*record));
  }
  return registry;
}

EngineCapabilityRegistry engine_capabilities_or_fault(std::string_view document) {
  auto registry = parse_engine_capabilities(document);
  if (!registry) {
    std::fprintf(stderr, "checked-in engine capability contract must be valid: %s\n", registry.error().c_str());
    std::fflush(stderr);
    std::abort();
  }
  return std::move(*registry);
}

const EngineCapabilityRegistry& EngineCapabilities::load() {
  // A function-local static is initialised exactly once; concurrent first callers wait, later
  // ones only read the completed flag.
  static const EngineCapabilityRegistry registry = engine_capabilities_or_fault(kEngineCapabilitiesDocument);
  return registry;
}

const EngineCapabilities* find_engine_capabilities(std::string_view engine) {
  const auto& registry = EngineCapabilities::load();
  const auto found = registry.find(engine);
  return found == registry.end() ? nullptr : &found->second;
}

bool engine_supports(std::string_view engine, EngineFeature feature) {
  const EngineCapabilities* record = find_engine_capabilities(engine);
  return record != nullptr && record->supports(feature);
}

}  // namespace ondrel
