#pragma once
// The application settings: one JSON document with a version and eleven sections. Reading never
// fails: any JSON value gives a complete document, unusable values give defaults, and older flat
// keys are taken over. Writing gives compact text in a fixed key order with every field and no
// older keys.

#include <cstdint>
#include <string>

#include "base/expected.hpp"
#include "contracts/json.hpp"
#include "contracts/settings_data_sections.hpp"
#include "contracts/settings_editor_sections.hpp"
#include "contracts/settings_safety_sections.hpp"

namespace ondrel {

inline constexpr std::uint32_t kSettingsVersion = 4;

struct SettingsDocument {
  std::uint32_t version = kSettingsVersion;
  GeneralSettings general;
  AppearanceSettings appearance;
  SqlEditorSettings sqlEditor;
  DataGridSettings dataGrid;
  ExportSettings exports;
  ExplorerSettings explorer;
  KeyboardSettings keyboard;
  ConnectionsSafetySettings connectionsSafety;
  TerminalSettings terminal;
  PrivacySettings privacy;
  SchemaHistorySettings schemaHistory;

  static SettingsDocument defaults() { return {}; }
  static SettingsDocument from_payload_json(Json payload);
  bool operator==(const SettingsDocument&) const = default;
};

// Compact JSON text of the whole document; fails only with the JSON writer's own error.
Expected<std::string, json::WriteError> settings_document_to_json(const SettingsDocument& document);

}  // namespace ondrel
