#include "contracts/settings.hpp"

#include "contracts/settings_read_rules.hpp"

namespace ondrel {

SettingsDocument SettingsDocument::from_payload_json(Json payload) {
  if (!payload.is_object()) return SettingsDocument::defaults();
  const bool current_version = settings_rules::current_version_flag(payload);
  SettingsDocument document;
  document.general = GeneralSettings::from_payload(payload);
  document.appearance = AppearanceSettings::from_payload(payload);
  document.sqlEditor = SqlEditorSettings::from_payload(payload);
  document.dataGrid = DataGridSettings::from_payload(payload);
  document.exports = ExportSettings::from_payload(payload);
  document.explorer = ExplorerSettings::from_payload(payload);
  document.keyboard = KeyboardSettings::from_payload(payload);
  document.connectionsSafety = ConnectionsSafetySettings::from_payload(payload, current_version);
  document.terminal = TerminalSettings::from_payload(payload);
  document.privacy = PrivacySettings::from_payload(payload);
  document.schemaHistory = SchemaHistorySettings::from_payload(payload);
  document.version = kSettingsVersion;
  return document;
}

Expected<std::string, json::WriteError> settings_document_to_json(const SettingsDocument& document) {
  Json o = Json::object();
  o["version"] = document.version;
  o["general"] = document.general.serialize();
  o["appearance"] = document.appearance.serialize();
  o["sqlEditor"] = document.sqlEditor.serialize();
  o["dataGrid"] = document.dataGrid.serialize();
  o["exports"] = document.exports.serialize();
  o["explorer"] = document.explorer.serialize();
  o["keyboard"] = document.keyboard.serialize();
  o["connectionsSafety"] = document.connectionsSafety.serialize();
  o["terminal"] = document.terminal.serialize();
  o["privacy"] = document.privacy.serialize();
  o["schemaHistory"] = document.schemaHistory.serialize();
  return json::to_compact_text(o);
}

}  // namespace ondrel
