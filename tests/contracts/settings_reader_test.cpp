#include <gtest/gtest.h>

#include <string>

#include "contracts/settings.hpp"
#include "contracts/settings_text.hpp"

namespace ondrel {
namespace {

SettingsDocument read(const std::string& text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return SettingsDocument::from_payload_json(parsed ? std::move(*parsed) : Json());
}

Json written(const SettingsDocument& document) {
  const auto text = settings_document_to_json(document);
  EXPECT_TRUE(text);
  return *json::parse(*text);
}

// One field as the writer emits it after reading `document`.
struct FieldCase {
  std::string document;
  std::string section;
  std::string field;
  std::string expected;  // JSON text
};

void expect_fields(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) {
    const Json out = written(read(c.document));
    EXPECT_EQ(out[c.section][c.field], *json::parse(c.expected)) << c.section << "." << c.field << " from " << c.document;
  }
}

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(unit);
  return out;
}

TEST(SettingsReader, AnyNonObjectOrEmptyObjectGivesTheDefaults) {
  for (const std::string text : {"[]", "[{\"general\":{}}]", "\"x\"", "4", "null", "true", "{}"}) {
    EXPECT_EQ(read(text), SettingsDocument::defaults()) << text;
  }
  const SettingsDocument d;
  EXPECT_EQ(d.version, 4u);
  EXPECT_EQ(d.connectionsSafety.timeoutMultiplier, 1u);
}

TEST(SettingsReader, SectionsThatAreNotUsableObjectsLetOlderKeysApply) {
  expect_fields({
      {R"({"general":{"restoreWorkspaceSession":"no"},"restore-layout":false})", "general", "restoreWorkspaceSession", "true"},
      {R"({"restore-layout":false})", "general", "restoreWorkspaceSession", "false"},
      {R"({"general":{},"restore-layout":false})", "general", "restoreWorkspaceSession", "false"},
      {R"({"general":"yes","restore-layout":false})", "general", "restoreWorkspaceSession", "false"},
      {R"({"general":[1],"restore-layout":false})", "general", "restoreWorkspaceSession", "false"},
      {R"({"general":{"other":1},"restore-layout":false})", "general", "restoreWorkspaceSession", "false"},
      {R"({"general":{"autoConnectSavedProfiles":false},"reconnect-profiles":true})", "general", "autoConnectSavedProfiles", "false"},
      {R"({"Restore-Layout":false})", "general", "restoreWorkspaceSession", "true"},
  });
}

TEST(SettingsReader, GeneralSection) {
  expect_fields({
      {R"({"confirm-quit-running":false})", "general", "confirmQuitWithRunningWork", "false"},
      {R"({"general":{"newTabPlacement":"after-current"}})", "general", "newTabPlacement", "\"afterActive\""},
      {R"({"general":{"newTabPlacement":"after-active"}})", "general", "newTabPlacement", "\"afterActive\""},
      {R"({"general":{"newTabPlacement":"End"}})", "general", "newTabPlacement", "\"afterActive\""},
      {R"({"new-tab-placement":"end"})", "general", "newTabPlacement", "\"end\""},
      {R"({"general":{"recentlyClosedTabsLimit":0}})", "general", "recentlyClosedTabsLimit", "5"},
      {R"({"general":{"recentlyClosedTabsLimit":3}})", "general", "recentlyClosedTabsLimit", "5"},
      {R"({"general":{"recentlyClosedTabsLimit":5}})", "general", "recentlyClosedTabsLimit", "5"},
      {R"({"general":{"recentlyClosedTabsLimit":50}})", "general", "recentlyClosedTabsLimit", "50"},
      {R"({"general":{"recentlyClosedTabsLimit":1000}})", "general", "recentlyClosedTabsLimit", "50"},
      {R"({"general":{"recentlyClosedTabsLimit":18446744073709551615}})", "general", "recentlyClosedTabsLimit", "50"},
      {R"({"general":{"recentlyClosedTabsLimit":18446744073709551616}})", "general", "recentlyClosedTabsLimit", "10"},
      {R"({"general":{"recentlyClosedTabsLimit":-1}})", "general", "recentlyClosedTabsLimit", "10"},
      {R"({"general":{"recentlyClosedTabsLimit":12.0}})", "general", "recentlyClosedTabsLimit", "10"},
      {R"({"general":{"recentlyClosedTabsLimit":1e1}})", "general", "recentlyClosedTabsLimit", "10"},
      {R"({"general":{"recentlyClosedTabsLimit":"12"}})", "general", "recentlyClosedTabsLimit", "10"},
      {R"({"general":{"longRunThresholdSeconds":0}})", "general", "longRunThresholdSeconds", "1"},
      {R"({"general":{"longRunThresholdSeconds":100000}})", "general", "longRunThresholdSeconds", "3600"},
      {R"({"general":{"useSystemTitleBar":1}})", "general", "useSystemTitleBar", "false"},
      {R"({"general":{"useSystemTitleBar":true}})", "general", "useSystemTitleBar", "true"},
  });
}

TEST(SettingsReader, UpdateModeFallsBackToTheOlderBooleanInsideGeneral) {
  expect_fields({
      {R"({"general":{"checkForUpdatesAutomatically":false}})", "general", "updateMode", "\"off\""},
      {R"({"general":{"checkForUpdatesAutomatically":false,"updateMode":"notify"}})", "general", "updateMode", "\"notify\""},
      {R"({"general":{"checkForUpdatesAutomatically":false,"updateMode":"sometimes"}})", "general", "updateMode", "\"off\""},
      {R"({"general":{"checkForUpdatesAutomatically":false,"updateMode":7}})", "general", "updateMode", "\"off\""},
      {R"({"general":{"checkForUpdatesAutomatically":true,"updateMode":"off"}})", "general", "updateMode", "\"off\""},
      {R"({"general":{"checkForUpdatesAutomatically":"false"}})", "general", "updateMode", "\"automatic\""},
      {R"({"checkForUpdatesAutomatically":false})", "general", "updateMode", "\"automatic\""},
      {R"({"general":{"updateMode":"Notify"}})", "general", "updateMode", "\"automatic\""},
  });
}

TEST(SettingsReader, AppearanceSection) {
  expect_fields({
      {R"({"appearance":{"theme":"Dark"}})", "appearance", "theme", "\"system\""},
      {R"({"theme":"dark"})", "appearance", "theme", "\"dark\""},
      {R"({"appearance":{"theme":"light"},"theme":"dark"})", "appearance", "theme", "\"light\""},
      {R"({"appearance":{"theme":null},"theme":"dark"})", "appearance", "theme", "\"system\""},
      {R"({"motion":"reduced"})", "appearance", "motion", "\"reduced\""},
      {R"({"appearance":{"accentColor":"graphite"}})", "appearance", "accentColor", "\"graphite\""},
      {R"({"appearance":{"accentColor":"purple"}})", "appearance", "accentColor", "\"blue\""},
      {R"({"appearance":{"zoomPercent":59}})", "appearance", "zoomPercent", "60"},
      {R"({"appearance":{"zoomPercent":250}})", "appearance", "zoomPercent", "200"},
      {R"({"appearance":{"textSize":"compact"}})", "appearance", "textSize", "\"compact\""},
      {R"({"environment-colors":false})", "appearance", "showEnvironmentColors", "false"},
      {R"({"appearance":{"terminalFontFamily":"   "}})", "appearance", "terminalFontFamily",
       R"("'JetBrainsMono Nerd Font', 'MesloLGS NF', ui-monospace, SFMono-Regular, Menlo, monospace")"},
      {R"({"appearance":{"terminalFontFamily":"  Fira Code\t"}})", "appearance", "terminalFontFamily", "\"Fira Code\""},
      {R"({"terminal-font-family":"Hack"})", "appearance", "terminalFontFamily", "\"Hack\""},
      {R"({"appearance":{"terminalFontFamily":" )" + repeat("f", 300) + R"( "}})", "appearance", "terminalFontFamily",
       "\"" + repeat("f", 256) + "\""},
  });
}

TEST(SettingsReader, SqlEditorSection) {
  expect_fields({
      {R"({"sqlEditor":{"fontSize":8}})", "sqlEditor", "fontSize", "9"},
      {R"({"sqlEditor":{"fontSize":30}})", "sqlEditor", "fontSize", "28"},
      {R"({"editor-font-size":20})", "sqlEditor", "fontSize", "20"},
      {R"({"sqlEditor":{"tabSize":0}})", "sqlEditor", "tabSize", "1"},
      {R"({"sqlEditor":{"tabSize":9}})", "sqlEditor", "tabSize", "8"},
      {R"({"editor-tab-size":4})", "sqlEditor", "tabSize", "4"},
      {R"({"sqlEditor":{"lineHeightPercent":99}})", "sqlEditor", "lineHeightPercent", "100"},
      {R"({"sqlEditor":{"lineHeightPercent":300}})", "sqlEditor", "lineHeightPercent", "220"},
      {R"({"sqlEditor":{"wordWrap":"viewport"}})", "sqlEditor", "wordWrap", "true"},
      {R"({"sqlEditor":{"wordWrap":"on"}})", "sqlEditor", "wordWrap", "true"},
      {R"({"sqlEditor":{"wordWrap":"off"}})", "sqlEditor", "wordWrap", "false"},
      {R"({"sqlEditor":{"wordWrap":false}})", "sqlEditor", "wordWrap", "false"},
      {R"({"sqlEditor":{"wordWrap":1}})", "sqlEditor", "wordWrap", "true"},
      {R"({"editor-word-wrap":"off"})", "sqlEditor", "wordWrap", "false"},
      {R"({"editor-line-numbers":false})", "sqlEditor", "lineNumbers", "false"},
      {R"({"editor-suggestions":false})", "sqlEditor", "automaticSqlCompletions", "false"},
      {R"({"auto-close-pairs":false})", "sqlEditor", "autoCloseBracketsQuotes", "false"},
      {R"({"editor-font-family":" Iosevka "})", "sqlEditor", "fontFamily", "\"Iosevka\""},
      {R"({"sqlEditor":{"fontFamily":42}})", "sqlEditor", "fontFamily", "\"SFMono-Regular, Consolas, monospace\""},
      {R"({"sqlEditor":{"newTabTemplate":""}})", "sqlEditor", "newTabTemplate", "\"\""},
      {R"({"sqlEditor":{"newTabTemplate":"  -- hi "}})", "sqlEditor", "newTabTemplate", "\"  -- hi \""},
      {R"({"sqlEditor":{"newTabTemplate":")" + repeat("\xC3\xA9", 2500) + R"("}})", "sqlEditor", "newTabTemplate",
       "\"" + repeat("\xC3\xA9", 2000) + "\""},
      {R"({"sqlEditor":{"newTabTemplate":null}})", "sqlEditor", "newTabTemplate", "\"SELECT *\\nFROM \""},
      {R"({"sqlEditor":{"keywordCase":"lower","keyBindings":"vim"}})", "sqlEditor", "keywordCase", "\"lower\""},
      {R"({"sqlEditor":{"keywordCase":"lower","keyBindings":"vim"}})", "sqlEditor", "keyBindings", "\"vim\""},
      {R"({"sqlEditor":{"defaultTransactionMode":"manual"}})", "sqlEditor", "defaultTransactionMode", "\"manual\""},
      {R"({"sqlEditor":{"runShortcut":"Script"}})", "sqlEditor", "runShortcut", "\"statement\""},
  });
  EXPECT_EQ(SqlEditorSettings::defaults().newTabTemplate.size(), 14u);
}

TEST(SettingsReader, DataGridSection) {
  expect_fields({
      {R"({"table-font-size":16,"copy-headers":false})", "dataGrid", "fontSize", "16"},
      {R"({"table-font-size":16,"copy-headers":false})", "dataGrid", "includeColumnHeadersWhenCopying", "false"},
      {R"({"dataGrid":{"rowDensity":"Compact"},"table-density":"compact"})", "dataGrid", "rowDensity", "\"balanced\""},
      {R"({"dataGrid":"x","table-density":"compact"})", "dataGrid", "rowDensity", "\"compact\""},
      {R"({"dataGrid":{},"table-density":"comfortable"})", "dataGrid", "rowDensity", "\"comfortable\""},
      {R"({"dataGrid":{"fontSize":4}})", "dataGrid", "fontSize", "11"},
      {R"({"dataGrid":{"fontSize":11}})", "dataGrid", "fontSize", "11"},
      {R"({"dataGrid":{"fontSize":40}})", "dataGrid", "fontSize", "18"},
      {R"({"dataGrid":{"fontSize":13.0}})", "dataGrid", "fontSize", "12"},
      {R"({"dataGrid":{"fontSize":-1}})", "dataGrid", "fontSize", "12"},
      {R"({"dataGrid":{"fontSize":"14"}})", "dataGrid", "fontSize", "12"},
      {R"({"dataGrid":{"maxCellPreviewLength":0}})", "dataGrid", "maxCellPreviewLength", "40"},
      {R"({"dataGrid":{"maxCellPreviewLength":100000}})", "dataGrid", "maxCellPreviewLength", "500"},
      {R"({"cell-preview-length":80})", "dataGrid", "maxCellPreviewLength", "80"},
      {R"({"dataGrid":{"maxAutomaticColumnWidth":159}})", "dataGrid", "maxAutomaticColumnWidth", "160"},
      {R"({"dataGrid":{"maxAutomaticColumnWidth":801}})", "dataGrid", "maxAutomaticColumnWidth", "800"},
      {R"({"automatic-column-width":300})", "dataGrid", "maxAutomaticColumnWidth", "300"},
      {R"({"copy-format":"json"})", "dataGrid", "defaultCopyFormat", "\"json\""},
      {R"({"dataGrid":{"tablePreviewPageSize":200}})", "dataGrid", "tablePreviewPageSize", "100"},
      {R"({"dataGrid":{"tablePreviewPageSize":250}})", "dataGrid", "tablePreviewPageSize", "250"},
      {R"({"table-preview-page-size":25})", "dataGrid", "tablePreviewPageSize", "25"},
      {R"({"dataGrid":{"resultBatchSize":3000}})", "dataGrid", "resultBatchSize", "1000"},
      {R"({"dataGrid":{"resultBatchSize":5000}})", "dataGrid", "resultBatchSize", "5000"},
      {R"({"dataGrid":{"decimalPlaces":0}})", "dataGrid", "decimalPlaces", "0"},
      {R"({"dataGrid":{"decimalPlaces":11}})", "dataGrid", "decimalPlaces", "10"},
      {R"({"dataGrid":{"decimalPlaces":255}})", "dataGrid", "decimalPlaces", "10"},
      {R"({"dataGrid":{"copyNullAs":"empty","timeZone":"utc"}})", "dataGrid", "copyNullAs", "\"empty\""},
      {R"({"dataGrid":{"copyNullAs":"empty","timeZone":"utc"}})", "dataGrid", "timeZone", "\"utc\""},
      {R"({"dataGrid":{"planBandScale":"query"}})", "dataGrid", "planBandScale", "\"query\""},
  });
}

TEST(SettingsReader, ExportsSection) {
  expect_fields({
      {R"({"exports":{"delimiter":";"}})", "exports", "delimiter", "\";\""},
      {R"({"exports":{"delimiter":"\t"}})", "exports", "delimiter", "\"\\t\""},
      {R"({"exports":{"delimiter":"\\t"}})", "exports", "delimiter", "\"\\t\""},
      {R"({"exports":{"delimiter":" "}})", "exports", "delimiter", "\" \""},
      {R"({"exports":{"delimiter":"\u00e9"}})", "exports", "delimiter", "\"\xC3\xA9\""},
      {R"({"exports":{"delimiter":"\ud83d\ude00"}})", "exports", "delimiter", "\"\xF0\x9F\x98\x80\""},
      {R"({"exports":{"delimiter":""}})", "exports", "delimiter", "\",\""},
      {R"({"exports":{"delimiter":";;"}})", "exports", "delimiter", "\",\""},
      {R"({"exports":{"delimiter":59}})", "exports", "delimiter", "\",\""},
      {R"({"exports":{"quote":"'"}})", "exports", "quote", "\"'\""},
      {R"({"exports":{"quote":""}})", "exports", "quote", "\"\\\"\""},
      {R"({"exports":{"nullValue":"  nil "}})", "exports", "nullValue", "\"nil\""},
      {R"({"exports":{"nullValue":""}})", "exports", "nullValue", "\"\""},
      {R"({"exports":{"nullValue":"   "}})", "exports", "nullValue", "\"\""},
      {R"({"exports":{"nullValue":")" + repeat("n", 40) + R"("}})", "exports", "nullValue", "\"" + repeat("n", 32) + "\""},
      {R"({"exports":{"nullValue":0}})", "exports", "nullValue", "\"NULL\""},
      {R"({"exports":{"format":"sql","lineEnding":"crlf","encoding":"utf16"}})", "exports", "format", "\"sql\""},
      {R"({"exports":{"format":"sql","lineEnding":"crlf","encoding":"utf16"}})", "exports", "lineEnding", "\"crlf\""},
      {R"({"exports":{"format":"sql","lineEnding":"crlf","encoding":"utf16"}})", "exports", "encoding", "\"utf16\""},
      {R"({"exports":{"format":"xlsx"}})", "exports", "format", "\"csv\""},
  });
}

TEST(SettingsReader, ExplorerSection) {
  expect_fields({
      {R"({"show-system-objects":true})", "explorer", "showSystemObjects", "true"},
      {R"({"explorer":{"showSystemObjects":"true"},"show-system-objects":true})", "explorer", "showSystemObjects", "false"},
      {R"({"explorer":{"searchScope":"allConnections"}})", "explorer", "searchScope", "\"currentConnection\""},
      {R"({"explorer":{"searchScope":3}})", "explorer", "searchScope", "\"currentConnection\""},
      {R"({"explorer-search-scope":"everywhere"})", "explorer", "searchScope", "\"currentConnection\""},
  });
}

TEST(SettingsReader, KeyboardShortcutMap) {
  expect_fields({
      {R"({"keyboard":{"customShortcuts":{"run":"Ctrl+R","a":5,"b":null,"c":"","d":"  ","  save ":" Ctrl+S "}}})",
       "keyboard", "customShortcuts", R"({"run":"Ctrl+R","save":"Ctrl+S"})"},
      // " x" sorts before "x", so the member stored without the blank is visited last and wins
      {R"({"keyboard":{"customShortcuts":{"x":"second"," x":"first"}}})", "keyboard", "customShortcuts",
       R"({"x":"second"})"},
      {R"({"keyboard":{"customShortcuts":{" x":"first","x":"second"}}})", "keyboard", "customShortcuts",
       R"({"x":"second"})"},
      {R"({"keyboard":{"customShortcuts":["a"]}})", "keyboard", "customShortcuts", "{}"},
      {R"({"keyboard":{"customShortcuts":"a"}})", "keyboard", "customShortcuts", "{}"},
      {R"({"custom-shortcuts":{"z":"Z","b":"B"}})", "keyboard", "customShortcuts", R"({"b":"B","z":"Z"})"},
      {R"({"keyboard":{"customShortcuts":1},"custom-shortcuts":{"z":"Z"}})", "keyboard", "customShortcuts", "{}"},
      {R"({"keyboard":{"customShortcuts":{")" + repeat("k", 130) + R"(":")" + repeat("\xE2\x82\xAC", 130) + R"("}}})",
       "keyboard", "customShortcuts", "{\"" + repeat("k", 128) + "\":\"" + repeat("\xE2\x82\xAC", 128) + "\"}"},
  });
}

TEST(SettingsReader, ConnectionsSafetySection) {
  expect_fields({
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":0}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "1"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":30}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "30"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":61}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "60"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":100000}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "60"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":-5}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "10"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":12.5}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "10"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":"30"}})", "connectionsSafety", "defaultConnectTimeoutSeconds", "10"},
      {R"({"connection-timeout":30,"default-write-lock":false})", "connectionsSafety", "defaultConnectTimeoutSeconds", "30"},
      {R"({"connection-timeout":30,"default-write-lock":false})", "connectionsSafety", "defaultWriteLockState", "false"},
      {R"({"connection-timeout":300})", "connectionsSafety", "defaultConnectTimeoutSeconds", "60"},
      {R"({"connectionsSafety":{"defaultConnectTimeoutSeconds":null},"connection-timeout":30})", "connectionsSafety", "defaultConnectTimeoutSeconds", "10"},
      {R"({"default-write-lock":"false"})", "connectionsSafety", "defaultWriteLockState", "true"},
      {R"({"connectionsSafety":{"maxResultRows":20000}})", "connectionsSafety", "maxResultRows", "10000"},
      {R"({"connectionsSafety":{"maxResultRows":100000}})", "connectionsSafety", "maxResultRows", "100000"},
      {R"({"connectionsSafety":{"statementTimeoutSeconds":45}})", "connectionsSafety", "statementTimeoutSeconds", "0"},
      {R"({"connectionsSafety":{"statementTimeoutSeconds":3600}})", "connectionsSafety", "statementTimeoutSeconds", "3600"},
      {R"({"connectionsSafety":{"ddlLockTimeoutSeconds":3}})", "connectionsSafety", "ddlLockTimeoutSeconds", "5"},
      {R"({"connectionsSafety":{"ddlLockTimeoutSeconds":0}})", "connectionsSafety", "ddlLockTimeoutSeconds", "0"},
      {R"({"connectionsSafety":{"timeoutMultiplier":0}})", "connectionsSafety", "timeoutMultiplier", "1"},
      {R"({"connectionsSafety":{"timeoutMultiplier":3}})", "connectionsSafety", "timeoutMultiplier", "1"},
      {R"({"connectionsSafety":{"timeoutMultiplier":8}})", "connectionsSafety", "timeoutMultiplier", "1"},
      {R"({"connectionsSafety":{"timeoutMultiplier":2}})", "connectionsSafety", "timeoutMultiplier", "2"},
      {R"({"connectionsSafety":{"timeoutMultiplier":4}})", "connectionsSafety", "timeoutMultiplier", "4"},
      {R"({"connectionsSafety":{"timeoutMultiplier":4.0}})", "connectionsSafety", "timeoutMultiplier", "1"},
      {R"({"connectionsSafety":{"idleDisconnectMinutes":240,"relockAfterMinutes":5}})", "connectionsSafety", "idleDisconnectMinutes", "240"},
      {R"({"connectionsSafety":{"idleDisconnectMinutes":240,"relockAfterMinutes":5}})", "connectionsSafety", "relockAfterMinutes", "5"},
      {R"({"connectionsSafety":{"idleDisconnectMinutes":20,"relockAfterMinutes":10}})", "connectionsSafety", "idleDisconnectMinutes", "0"},
      {R"({"connectionsSafety":{"idleDisconnectMinutes":20,"relockAfterMinutes":10}})", "connectionsSafety", "relockAfterMinutes", "0"},
      {R"({"connectionsSafety":{"defaultSslMode":"VERIFY-FULL"}})", "connectionsSafety", "defaultSslMode", "\"prefer\""},
      {R"({"connectionsSafety":{"defaultSslMode":"verify-full"}})", "connectionsSafety", "defaultSslMode", "\"verify-full\""},
      {R"({"connectionsSafety":{"applicationName":"   "}})", "connectionsSafety", "applicationName", "\"Ondrel\""},
      {R"({"connectionsSafety":{"applicationName":7}})", "connectionsSafety", "applicationName", "\"Ondrel\""},
      {R"({"connectionsSafety":{"applicationName":"  my app "}})", "connectionsSafety", "applicationName", "\"my app\""},
      {R"({"connectionsSafety":{"applicationName":")" + repeat("a", 100) + R"("}})", "connectionsSafety", "applicationName",
       "\"" + repeat("a", 63) + "\""},
      // the cut is not trimmed again, so a blank at the 63rd character stays
      {R"({"connectionsSafety":{"applicationName":" )" + repeat("a", 62) + R"( b"}})", "connectionsSafety",
       "applicationName", "\"" + repeat("a", 62) + " \""},
      {R"({"connectionsSafety":{"applicationName":")" + repeat("\xD0\xB6\xE2\x82\xAC", 35) + R"("}})", "connectionsSafety",
       "applicationName", "\"" + repeat("\xD0\xB6\xE2\x82\xAC", 31) + "\xD0\xB6\""},
  });
}

TEST(SettingsReader, HighRiskConfirmationFollowsTheVersionFlag) {
  const std::string section = R"("connectionsSafety":{"highRiskConfirmation":"typeToConfirm"})";
  expect_fields({
      {"{" + section + R"(,"version":4})", "connectionsSafety", "highRiskConfirmation", "\"typeToConfirm\""},
      {"{" + section + R"(,"version":5})", "connectionsSafety", "highRiskConfirmation", "\"typeToConfirm\""},
      {"{" + section + R"(,"version":3})", "connectionsSafety", "highRiskConfirmation", "\"typeOnProduction\""},
      {"{" + section + R"(,"version":4.0})", "connectionsSafety", "highRiskConfirmation", "\"typeOnProduction\""},
      {"{" + section + R"(,"version":"4"})", "connectionsSafety", "highRiskConfirmation", "\"typeOnProduction\""},
      {"{" + section + R"(,"version":-4})", "connectionsSafety", "highRiskConfirmation", "\"typeOnProduction\""},
      {"{" + section + "}", "connectionsSafety", "highRiskConfirmation", "\"typeOnProduction\""},
      {R"({"version":4,"connectionsSafety":{"highRiskConfirmation":"TypeToConfirm"}})", "connectionsSafety",
       "highRiskConfirmation", "\"typeOnProduction\""},
      {R"({"connectionsSafety":{"highRiskConfirmation":"click"}})", "connectionsSafety", "highRiskConfirmation", "\"click\""},
      {R"({"connectionsSafety":{"highRiskConfirmation":"off"}})", "connectionsSafety", "highRiskConfirmation", "\"off\""},
  });
  EXPECT_EQ(read(R"({"version":2})").version, 4u);
}

TEST(SettingsReader, TerminalSection) {
  expect_fields({
      {R"({"terminal":{"fontSize":0}})", "terminal", "fontSize", "8"},
      {R"({"terminal":{"fontSize":100}})", "terminal", "fontSize", "24"},
      {R"({"terminal":{"scrollback":5000}})", "terminal", "scrollback", "10000"},
      {R"({"terminal":{"scrollback":50000}})", "terminal", "scrollback", "50000"},
      {R"({"terminal":{"cursorStyle":"underline"}})", "terminal", "cursorStyle", "\"underline\""},
      {R"({"terminal":{"shell":"  /bin/zsh "}})", "terminal", "shell", "\"/bin/zsh\""},
      {R"({"terminal":{"shell":"   "}})", "terminal", "shell", "\"\""},
      {R"({"terminal":{"startDirectory":"  "}})", "terminal", "startDirectory", "\"\""},
      {R"({"terminal":{"startDirectory":" /home/me "}})", "terminal", "startDirectory", "\"/home/me\""},
      {R"({"terminal":{"shellArguments":" )" + repeat("x", 2000) + R"( "}})", "terminal", "shellArguments",
       "\"" + repeat("x", 1024) + "\""},
      {R"({"terminal":{"shellArguments":["-l"]}})", "terminal", "shellArguments", "\"\""},
      {R"({"terminal-font-size":20})", "terminal", "fontSize", "10"},
  });
}

TEST(SettingsReader, PrivacySection) {
  std::string many = "[";
  for (int i = 0; i < 600; ++i) many += (i ? ",\"c" : "\"c") + std::to_string(i) + "\"";
  many += "]";
  const SettingsDocument limited = read(R"({"privacy":{"undoExcludedConnections":)" + many + "}}");
  ASSERT_EQ(limited.privacy.undoExcludedConnections.size(), 500u);
  EXPECT_EQ(limited.privacy.undoExcludedConnections.back(), "c499");
  expect_fields({
      {R"({"privacy":{"undoExcludedConnections":[" a ","a","",5,"b",null,"A"]}})", "privacy", "undoExcludedConnections",
       R"(["a","b","A"])"},
      {R"({"privacy":{"undoExcludedConnections":{"a":"b"}}})", "privacy", "undoExcludedConnections", "[]"},
      {R"({"privacy":{"undoExcludedConnections":"a"}})", "privacy", "undoExcludedConnections", "[]"},
      {R"({"privacy":{"queryHistoryRetentionDays":0}})", "privacy", "queryHistoryRetentionDays", "0"},
      {R"({"privacy":{"queryHistoryRetentionDays":14}})", "privacy", "queryHistoryRetentionDays", "30"},
      {R"({"privacy":{"undoRowsPerWrite":100000}})", "privacy", "undoRowsPerWrite", "50000"},
      {R"({"privacy":{"undoRowsPerWrite":200000}})", "privacy", "undoRowsPerWrite", "200000"},
      {R"({"privacy":{"queryHistory":false,"queryHistoryRetentionDays":90}})", "privacy", "queryHistory", "false"},
      {R"({"privacy":{"queryHistory":false,"queryHistoryRetentionDays":90}})", "privacy", "queryHistoryRetentionDays", "90"},
      {R"({"privacy":{"keepRowsForUndo":false,"undoRowsPerWrite":1000}})", "privacy", "undoRowsPerWrite", "1000"},
  });
}

TEST(SettingsReader, SchemaHistorySection) {
  expect_fields({
      {R"({"schemaHistory":{"keepCheckinsDays":0}})", "schemaHistory", "keepCheckinsDays", "90"},
      {R"({"schemaHistory":{"keepCheckinsDays":180}})", "schemaHistory", "keepCheckinsDays", "90"},
      {R"({"schemaHistory":{"keepCheckinsDays":365}})", "schemaHistory", "keepCheckinsDays", "365"},
      {R"({"schemaHistory":{"enabled":false,"keepCheckinsDays":30}})", "schemaHistory", "enabled", "false"},
      {R"({"schemaHistory":{"enabled":false,"keepCheckinsDays":30}})", "schemaHistory", "keepCheckinsDays", "30"},
      {R"({"schemaHistory":[],"enabled":false})", "schemaHistory", "enabled", "true"},
  });
}

TEST(SettingsReader, SettingsTextHelpers) {
  const Json spaces = "   ";
  const Json number = 5;
  const Json padded = "  Fira Code  ";
  EXPECT_EQ(settings_text_or_default(nullptr, "dflt"), "dflt");
  EXPECT_EQ(settings_text_or_default(&spaces, "dflt"), "dflt");
  EXPECT_EQ(settings_text_or_default(&number, "dflt"), "dflt");
  EXPECT_EQ(settings_text_or_default(&padded, "dflt"), "Fira Code");
  const Json backslash_t = "\\t";
  const Json semicolon = ";";
  const Json accented = "\xC3\xA9";
  const Json two = ";;";
  const Json empty = "";
  EXPECT_EQ(settings_single_char_or_default(&backslash_t, ","), "\t");
  EXPECT_EQ(settings_single_char_or_default(&semicolon, ","), ";");
  EXPECT_EQ(settings_single_char_or_default(&accented, ","), "\xC3\xA9");
  EXPECT_EQ(settings_single_char_or_default(&two, ","), ",");
  EXPECT_EQ(settings_single_char_or_default(&empty, ","), ",");
  EXPECT_EQ(settings_single_char_or_default(&number, ","), ",");
  EXPECT_EQ(settings_single_char_or_default(nullptr, ","), ",");
}

}  // namespace
}  // namespace ondrel
