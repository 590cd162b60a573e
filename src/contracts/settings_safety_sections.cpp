#include "contracts/settings_safety_sections.hpp"

#include <algorithm>

#include "contracts/settings_read_rules.hpp"
#include "contracts/settings_text.hpp"
#include "base/utf8.hpp"

namespace ondrel {

using namespace settings_rules;

namespace {

constexpr std::size_t kApplicationNameLimit = 63;
constexpr std::size_t kLongTextLimit = 1024;
constexpr std::size_t kExcludedConnectionsLimit = 500;

HighRiskConfirmation read_high_risk_confirmation(const Json* value, bool current_version) {
  const auto mode = read_name(value, HighRiskConfirmation::typeOnProduction);
  if (mode == HighRiskConfirmation::typeToConfirm && !current_version) return HighRiskConfirmation::typeOnProduction;
  return mode;
}

std::vector<std::string> read_identifier_list(const Json* value) {
  std::vector<std::string> list;
  if (value == nullptr || !value->is_array()) return list;
  for (const Json& element : *value) {
    const auto text = json::string(element);
    if (!text) continue;
    const std::string_view trimmed = utf8::trim_white_space(*text);
    if (trimmed.empty()) continue;
    if (std::find(list.begin(), list.end(), trimmed) != list.end()) continue;
    if (list.size() == kExcludedConnectionsLimit) break;
    list.emplace_back(trimmed);
  }
  return list;
}

}  // namespace

ConnectionsSafetySettings ConnectionsSafetySettings::from_payload(const Json& payload, bool current_version) {
  const SectionSource s(payload, "connectionsSafety");
  const ConnectionsSafetySettings d;
  ConnectionsSafetySettings r;
  r.defaultConnectTimeoutSeconds = read_clamped<std::uint8_t>(
      s.field("defaultConnectTimeoutSeconds", "connection-timeout"), d.defaultConnectTimeoutSeconds, 1, 60);
  r.defaultWriteLockState = read_bool(s.field("defaultWriteLockState", "default-write-lock"), d.defaultWriteLockState);
  r.highRiskConfirmation = read_high_risk_confirmation(s.field("highRiskConfirmation"), current_version);
  r.maxResultRows = read_one_of(s.field("maxResultRows"), d.maxResultRows, {1000, 10000, 50000, 100000});
  r.statementTimeoutSeconds =
      read_one_of(s.field("statementTimeoutSeconds"), d.statementTimeoutSeconds, {0, 30, 60, 300, 900, 3600});
  r.ddlLockTimeoutSeconds = read_one_of(s.field("ddlLockTimeoutSeconds"), d.ddlLockTimeoutSeconds, {0, 1, 2, 5, 10, 30, 60});
  r.defaultSslMode = read_name(s.field("defaultSslMode"), d.defaultSslMode);
  r.applicationName = std::string(utf8::first_scalars(
      settings_text_or_default(s.field("applicationName"), d.applicationName), kApplicationNameLimit));
  r.autoReconnect = read_bool(s.field("autoReconnect"), d.autoReconnect);
  r.idleDisconnectMinutes = read_one_of(s.field("idleDisconnectMinutes"), d.idleDisconnectMinutes, {0, 15, 30, 60, 240});
  r.relockAfterMinutes = read_one_of(s.field("relockAfterMinutes"), d.relockAfterMinutes, {0, 5, 15, 30, 60});
  r.timeoutMultiplier = read_one_of(s.field("timeoutMultiplier"), d.timeoutMultiplier, {1, 2, 4});
  return r;
}

Json ConnectionsSafetySettings::serialize() const {
  Json o = Json::object();
  o["defaultConnectTimeoutSeconds"] = defaultConnectTimeoutSeconds;
  o["defaultWriteLockState"] = defaultWriteLockState;
  o["highRiskConfirmation"] = name_of(highRiskConfirmation);
  o["maxResultRows"] = maxResultRows;
  o["statementTimeoutSeconds"] = statementTimeoutSeconds;
  o["ddlLockTimeoutSeconds"] = ddlLockTimeoutSeconds;
  o["defaultSslMode"] = name_of(defaultSslMode);
  o["applicationName"] = applicationName;
  o["autoReconnect"] = autoReconnect;
  o["idleDisconnectMinutes"] = idleDisconnectMinutes;
  o["relockAfterMinutes"] = relockAfterMinutes;
  o["timeoutMultiplier"] = timeoutMultiplier;
  return o;
}

TerminalSettings TerminalSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "terminal");
  const TerminalSettings d;
  TerminalSettings r;
  r.fontSize = read_clamped<std::uint8_t>(s.field("fontSize"), d.fontSize, 8, 24);
  r.cursorStyle = read_name(s.field("cursorStyle"), d.cursorStyle);
  r.cursorBlink = read_bool(s.field("cursorBlink"), d.cursorBlink);
  r.scrollback = read_one_of(s.field("scrollback"), d.scrollback, {1000, 10000, 50000});
  r.shell = settings_text_or_default(s.field("shell"), d.shell);
  r.startDirectory = read_trimmed_text(s.field("startDirectory"), d.startDirectory, kLongTextLimit);
  r.shellArguments = read_trimmed_text(s.field("shellArguments"), d.shellArguments, kLongTextLimit);
  r.copyOnSelect = read_bool(s.field("copyOnSelect"), d.copyOnSelect);
  return r;
}

Json TerminalSettings::serialize() const {
  Json o = Json::object();
  o["fontSize"] = fontSize;
  o["cursorStyle"] = name_of(cursorStyle);
  o["cursorBlink"] = cursorBlink;
  o["scrollback"] = scrollback;
  o["shell"] = shell;
  o["startDirectory"] = startDirectory;
  o["shellArguments"] = shellArguments;
  o["copyOnSelect"] = copyOnSelect;
  return o;
}

PrivacySettings PrivacySettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "privacy");
  const PrivacySettings d;
  PrivacySettings r;
  r.queryHistory = read_bool(s.field("queryHistory"), d.queryHistory);
  r.queryHistoryRetentionDays = read_one_of(s.field("queryHistoryRetentionDays"), d.queryHistoryRetentionDays, {0, 7, 30, 90});
  r.keepUnsuccessfulRuns = read_bool(s.field("keepUnsuccessfulRuns"), d.keepUnsuccessfulRuns);
  r.keepRowsForUndo = read_bool(s.field("keepRowsForUndo"), d.keepRowsForUndo);
  r.undoRowsPerWrite = read_one_of(s.field("undoRowsPerWrite"), d.undoRowsPerWrite, {1000, 10000, 50000, 200000});
  r.undoExcludedConnections = read_identifier_list(s.field("undoExcludedConnections"));
  return r;
}

Json PrivacySettings::serialize() const {
  Json o = Json::object();
  o["queryHistory"] = queryHistory;
  o["queryHistoryRetentionDays"] = queryHistoryRetentionDays;
  o["keepUnsuccessfulRuns"] = keepUnsuccessfulRuns;
  o["keepRowsForUndo"] = keepRowsForUndo;
  o["undoRowsPerWrite"] = undoRowsPerWrite;
  Json excluded = Json::array();
  for (const auto& id : undoExcludedConnections) excluded.push_back(id);
  o["undoExcludedConnections"] = std::move(excluded);
  return o;
}

SchemaHistorySettings SchemaHistorySettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "schemaHistory");
  const SchemaHistorySettings d;
  SchemaHistorySettings r;
  r.enabled = read_bool(s.field("enabled"), d.enabled);
  r.keepCheckinsDays = read_one_of(s.field("keepCheckinsDays"), d.keepCheckinsDays, {30, 90, 365});
  return r;
}

Json SchemaHistorySettings::serialize() const {
  Json o = Json::object();
  o["enabled"] = enabled;
  o["keepCheckinsDays"] = keepCheckinsDays;
  return o;
}

}  // namespace ondrel
