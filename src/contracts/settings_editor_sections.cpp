#include "contracts/settings_editor_sections.hpp"

#include "contracts/settings_read_rules.hpp"
#include "contracts/settings_text.hpp"

namespace ondrel {

using namespace settings_rules;

namespace {

constexpr std::size_t kTemplateLimit = 2000;

NewTabPlacement read_new_tab_placement(const Json* value, NewTabPlacement fallback) {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return fallback;
  if (*text == "afterActive" || *text == "after-active" || *text == "after-current") return NewTabPlacement::afterActive;
  if (*text == "end") return NewTabPlacement::end;
  return fallback;
}

// The boolean older form counts only beneath a valid name, so an unknown name falls back to it.
UpdateMode read_update_mode(const SectionSource& source) {
  UpdateMode mode = UpdateMode::automatic;
  const Json* older = source.section_field("checkForUpdatesAutomatically");
  if (older != nullptr && older->is_boolean() && !older->get<bool>()) mode = UpdateMode::off;
  const Json* current = source.section_field("updateMode");
  const auto name = current != nullptr ? json::string(*current) : std::nullopt;
  if (name) mode = settings_enum_from_name<UpdateMode>(*name).value_or(mode);
  return mode;
}

bool read_word_wrap(const Json* value, bool fallback) {
  if (const auto text = value != nullptr ? json::string(*value) : std::nullopt) {
    if (*text == "on" || *text == "viewport") return true;
    if (*text == "off") return false;
    return fallback;
  }
  return read_bool(value, fallback);
}

}  // namespace

GeneralSettings GeneralSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "general");
  const GeneralSettings d;
  GeneralSettings r;
  r.restoreWorkspaceSession = read_bool(s.field("restoreWorkspaceSession", "restore-layout"), d.restoreWorkspaceSession);
  r.autoConnectSavedProfiles = read_bool(s.field("autoConnectSavedProfiles", "reconnect-profiles"), d.autoConnectSavedProfiles);
  r.confirmQuitWithRunningWork =
      read_bool(s.field("confirmQuitWithRunningWork", "confirm-quit-running"), d.confirmQuitWithRunningWork);
  r.newTabPlacement = read_new_tab_placement(s.field("newTabPlacement", "new-tab-placement"), d.newTabPlacement);
  r.updateMode = read_update_mode(s);
  r.showWelcomeOnLaunch = read_bool(s.field("showWelcomeOnLaunch"), d.showWelcomeOnLaunch);
  r.recentlyClosedTabsLimit =
      read_clamped<std::uint8_t>(s.field("recentlyClosedTabsLimit"), d.recentlyClosedTabsLimit, 5, 50);
  r.notifyWhenLongRunFinishes = read_bool(s.field("notifyWhenLongRunFinishes"), d.notifyWhenLongRunFinishes);
  r.longRunThresholdSeconds =
      read_clamped<std::uint32_t>(s.field("longRunThresholdSeconds"), d.longRunThresholdSeconds, 1, 3600);
  r.openBriefOnFirstConnect = read_bool(s.field("openBriefOnFirstConnect"), d.openBriefOnFirstConnect);
  r.useSystemTitleBar = read_bool(s.field("useSystemTitleBar"), d.useSystemTitleBar);
  return r;
}

Json GeneralSettings::serialize() const {
  Json o = Json::object();
  o["restoreWorkspaceSession"] = restoreWorkspaceSession;
  o["autoConnectSavedProfiles"] = autoConnectSavedProfiles;
  o["confirmQuitWithRunningWork"] = confirmQuitWithRunningWork;
  o["newTabPlacement"] = name_of(newTabPlacement);
  o["updateMode"] = name_of(updateMode);
  o["showWelcomeOnLaunch"] = showWelcomeOnLaunch;
  o["recentlyClosedTabsLimit"] = recentlyClosedTabsLimit;
  o["notifyWhenLongRunFinishes"] = notifyWhenLongRunFinishes;
  o["longRunThresholdSeconds"] = longRunThresholdSeconds;
  o["openBriefOnFirstConnect"] = openBriefOnFirstConnect;
  o["useSystemTitleBar"] = useSystemTitleBar;
  return o;
}

AppearanceSettings AppearanceSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "appearance");
  const AppearanceSettings d;
  AppearanceSettings r;
  r.theme = read_name(s.field("theme", "theme"), d.theme);
  r.accentColor = read_name(s.field("accentColor"), d.accentColor);
  r.zoomPercent = read_clamped<std::uint16_t>(s.field("zoomPercent"), d.zoomPercent, 60, 200);
  r.textSize = read_name(s.field("textSize"), d.textSize);
  r.motion = read_name(s.field("motion", "motion"), d.motion);
  r.showEnvironmentColors = read_bool(s.field("showEnvironmentColors", "environment-colors"), d.showEnvironmentColors);
  r.terminalFontFamily =
      settings_text_or_default(s.field("terminalFontFamily", "terminal-font-family"), d.terminalFontFamily);
  return r;
}

Json AppearanceSettings::serialize() const {
  Json o = Json::object();
  o["theme"] = name_of(theme);
  o["accentColor"] = name_of(accentColor);
  o["zoomPercent"] = zoomPercent;
  o["textSize"] = name_of(textSize);
  o["motion"] = name_of(motion);
  o["showEnvironmentColors"] = showEnvironmentColors;
  o["terminalFontFamily"] = terminalFontFamily;
  return o;
}

SqlEditorSettings SqlEditorSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "sqlEditor");
  const SqlEditorSettings d;
  SqlEditorSettings r;
  r.fontFamily = settings_text_or_default(s.field("fontFamily", "editor-font-family"), d.fontFamily);
  r.fontSize = read_clamped<std::uint8_t>(s.field("fontSize", "editor-font-size"), d.fontSize, 9, 28);
  r.tabSize = read_clamped<std::uint8_t>(s.field("tabSize", "editor-tab-size"), d.tabSize, 1, 8);
  r.lineNumbers = read_bool(s.field("lineNumbers", "editor-line-numbers"), d.lineNumbers);
  r.wordWrap = read_word_wrap(s.field("wordWrap", "editor-word-wrap"), d.wordWrap);
  r.automaticSqlCompletions = read_bool(s.field("automaticSqlCompletions", "editor-suggestions"), d.automaticSqlCompletions);
  r.autoCloseBracketsQuotes = read_bool(s.field("autoCloseBracketsQuotes", "auto-close-pairs"), d.autoCloseBracketsQuotes);
  r.keywordCase = read_name(s.field("keywordCase"), d.keywordCase);
  r.catalogChecks = read_bool(s.field("catalogChecks"), d.catalogChecks);
  r.newTabTemplate = read_template_text(s.field("newTabTemplate"), d.newTabTemplate, kTemplateLimit);
  r.fontLigatures = read_bool(s.field("fontLigatures"), d.fontLigatures);
  r.lineHeightPercent = read_clamped<std::uint16_t>(s.field("lineHeightPercent"), d.lineHeightPercent, 100, 220);
  r.defaultTransactionMode = read_name(s.field("defaultTransactionMode"), d.defaultTransactionMode);
  r.confirmCloseUnsavedTab = read_bool(s.field("confirmCloseUnsavedTab"), d.confirmCloseUnsavedTab);
  r.highlightMatchingIdentifiers = read_bool(s.field("highlightMatchingIdentifiers"), d.highlightMatchingIdentifiers);
  r.bracketMatching = read_bool(s.field("bracketMatching"), d.bracketMatching);
  r.snippets = read_bool(s.field("snippets"), d.snippets);
  r.focusResultsAfterRun = read_bool(s.field("focusResultsAfterRun"), d.focusResultsAfterRun);
  r.resultsOnRun = read_name(s.field("resultsOnRun"), d.resultsOnRun);
  r.formatOnSave = read_bool(s.field("formatOnSave"), d.formatOnSave);
  r.formatCommaStyle = read_name(s.field("formatCommaStyle"), d.formatCommaStyle);
  r.keyBindings = read_name(s.field("keyBindings"), d.keyBindings);
  r.runShortcut = read_name(s.field("runShortcut"), d.runShortcut);
  return r;
}

Json SqlEditorSettings::serialize() const {
  Json o = Json::object();
  o["fontFamily"] = fontFamily;
  o["fontSize"] = fontSize;
  o["tabSize"] = tabSize;
  o["lineNumbers"] = lineNumbers;
  o["wordWrap"] = wordWrap;
  o["automaticSqlCompletions"] = automaticSqlCompletions;
  o["autoCloseBracketsQuotes"] = autoCloseBracketsQuotes;
  o["keywordCase"] = name_of(keywordCase);
  o["catalogChecks"] = catalogChecks;
  o["newTabTemplate"] = newTabTemplate;
  o["fontLigatures"] = fontLigatures;
  o["lineHeightPercent"] = lineHeightPercent;
  o["defaultTransactionMode"] = name_of(defaultTransactionMode);
  o["confirmCloseUnsavedTab"] = confirmCloseUnsavedTab;
  o["highlightMatchingIdentifiers"] = highlightMatchingIdentifiers;
  o["bracketMatching"] = bracketMatching;
  o["snippets"] = snippets;
  o["focusResultsAfterRun"] = focusResultsAfterRun;
  o["resultsOnRun"] = name_of(resultsOnRun);
  o["formatOnSave"] = formatOnSave;
  o["formatCommaStyle"] = name_of(formatCommaStyle);
  o["keyBindings"] = name_of(keyBindings);
  o["runShortcut"] = name_of(runShortcut);
  return o;
}

}  // namespace ondrel
