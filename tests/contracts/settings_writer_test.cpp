#include <gtest/gtest.h>

#include <string>

#include "contracts/settings.hpp"
#include "support/golden.hpp"

namespace ondrel {
namespace {

std::string write(const SettingsDocument& document) {
  const auto text = settings_document_to_json(document);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

SettingsDocument read_text(const std::string& text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed);
  return SettingsDocument::from_payload_json(parsed ? std::move(*parsed) : Json());
}

TEST(SettingsWriter, DefaultDocumentMatchesGolden) {
  const std::string text = write(SettingsDocument::defaults());
  testing::expect_golden("settings_default.json", text);
  EXPECT_EQ(text.find_first_of(" \n\t\r", text.find("\"newTabTemplate\"")), text.find("SELECT *") + 6)
      << "the only blanks are inside string values";
  EXPECT_TRUE(text.starts_with(R"({"version":4,"general":{)"));
}

TEST(SettingsWriter, SectionsAndFieldsStandInTheFixedOrder) {
  const Json written = *json::parse(write(SettingsDocument::defaults()));
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "general", "appearance", "sqlEditor", "dataGrid", "exports",
                                            "explorer", "keyboard", "connectionsSafety", "terminal", "privacy",
                                            "schemaHistory"}));
  const std::pair<const char*, std::size_t> sizes[] = {
      {"general", 11}, {"appearance", 7}, {"sqlEditor", 23}, {"dataGrid", 20}, {"exports", 7}, {"explorer", 2},
      {"keyboard", 1}, {"connectionsSafety", 12}, {"terminal", 8}, {"privacy", 6}, {"schemaHistory", 2}};
  for (const auto& [section, size] : sizes) EXPECT_EQ(written[section].size(), size) << section;
}

TEST(SettingsWriter, OlderKeysAreMigratedAndNeverWritten) {
  const std::string text = write(read_text(testing::read_contracts_fixture("settings_older_keys_input.json")));
  testing::expect_golden("settings_older_keys_output.json", text);
  for (const char* gone : {"restore-layout", "connection-timeout", "custom-shortcuts", "unused-key", "somethingNew",
                           "checkForUpdatesAutomatically", "table-font-size"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
}

TEST(SettingsWriter, WrittenDocumentsReadBackUnchanged) {
  SettingsDocument document;
  document.general.updateMode = UpdateMode::notify;
  document.appearance.terminalFontFamily = "Fira \"Code\"";
  document.sqlEditor.newTabTemplate = "  \t-- start\n";
  document.exports.delimiter = "\t";
  document.exports.nullValue = "";
  document.keyboard.customShortcuts = {{"b", "B"}, {"a", "A"}};
  document.connectionsSafety.highRiskConfirmation = HighRiskConfirmation::typeToConfirm;
  document.connectionsSafety.timeoutMultiplier = 4;
  document.terminal.shell = "/bin/zsh";
  document.privacy.undoExcludedConnections = {"z", "a"};
  const std::string text = write(document);
  EXPECT_NE(text.find(R"("customShortcuts":{"a":"A","b":"B"})"), std::string::npos);
  EXPECT_NE(text.find(R"("delimiter":"\t")"), std::string::npos);
  EXPECT_EQ(read_text(text), document);
}

}  // namespace
}  // namespace ondrel
