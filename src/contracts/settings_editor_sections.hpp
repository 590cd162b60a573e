#pragma once
// The settings sections `general`, `appearance` and `sqlEditor`. Members are declared in the order
// the writer emits them; their initialisers are the defaults.

#include <cstdint>
#include <string>

#include "contracts/json.hpp"
#include "contracts/settings_enum.hpp"

namespace ondrel {

enum class NewTabPlacement : std::uint8_t { afterActive, end };
enum class UpdateMode : std::uint8_t { automatic, notify, off };
enum class Theme : std::uint8_t { light, dark, system };
enum class AccentColor : std::uint8_t { indigo, blue, teal, green, orange, rose, graphite };
enum class TextSize : std::uint8_t { default_, compact };
enum class Motion : std::uint8_t { system, full, reduced };
enum class KeywordCase : std::uint8_t { upper, lower };
enum class DefaultTransactionMode : std::uint8_t { autoCommit, manual };
enum class ResultsOnRun : std::uint8_t { replace, keep };
enum class FormatCommaStyle : std::uint8_t { trailing, leading };
enum class KeyBindings : std::uint8_t { standard, vim };
enum class RunShortcut : std::uint8_t { statement, script };

ONDREL_SETTINGS_ENUM_NAMES(NewTabPlacement, "afterActive", "end");
ONDREL_SETTINGS_ENUM_NAMES(UpdateMode, "automatic", "notify", "off");
ONDREL_SETTINGS_ENUM_NAMES(Theme, "light", "dark", "system");
ONDREL_SETTINGS_ENUM_NAMES(AccentColor, "indigo", "blue", "teal", "green", "orange", "rose", "graphite");
ONDREL_SETTINGS_ENUM_NAMES(TextSize, "default", "compact");
ONDREL_SETTINGS_ENUM_NAMES(Motion, "system", "full", "reduced");
ONDREL_SETTINGS_ENUM_NAMES(KeywordCase, "upper", "lower");
ONDREL_SETTINGS_ENUM_NAMES(DefaultTransactionMode, "autoCommit", "manual");
ONDREL_SETTINGS_ENUM_NAMES(ResultsOnRun, "replace", "keep");
ONDREL_SETTINGS_ENUM_NAMES(FormatCommaStyle, "trailing", "leading");
ONDREL_SETTINGS_ENUM_NAMES(KeyBindings, "standard", "vim");
ONDREL_SETTINGS_ENUM_NAMES(RunShortcut, "statement", "script");

struct GeneralSettings {
  bool restoreWorkspaceSession = true;
  bool autoConnectSavedProfiles = true;
  bool confirmQuitWithRunningWork = true;
  NewTabPlacement newTabPlacement = NewTabPlacement::afterActive;
  UpdateMode updateMode = UpdateMode::automatic;
  bool showWelcomeOnLaunch = true;
  std::uint8_t recentlyClosedTabsLimit = 10;
  bool notifyWhenLongRunFinishes = true;
  std::uint32_t longRunThresholdSeconds = 10;
  bool openBriefOnFirstConnect = true;
  bool useSystemTitleBar = false;

  static GeneralSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const GeneralSettings&) const = default;
};

inline constexpr std::string_view kDefaultTerminalFontFamily =
    "'JetBrainsMono Nerd Font', 'MesloLGS NF', ui-monospace, SFMono-Regular, Menlo, monospace";

struct AppearanceSettings {
  Theme theme = Theme::system;
  AccentColor accentColor = AccentColor::blue;
  std::uint16_t zoomPercent = 120;
  TextSize textSize = TextSize::default_;
  Motion motion = Motion::system;
  bool showEnvironmentColors = true;
  std::string terminalFontFamily{kDefaultTerminalFontFamily};

  static AppearanceSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const AppearanceSettings&) const = default;
};

inline constexpr std::string_view kDefaultEditorFontFamily = "SFMono-Regular, Consolas, monospace";
inline constexpr std::string_view kDefaultNewTabTemplate = "SELECT *\nFROM ";

struct SqlEditorSettings {
  std::string fontFamily{kDefaultEditorFontFamily};
  std::uint8_t fontSize = 13;
  std::uint8_t tabSize = 2;
  bool lineNumbers = true;
  bool wordWrap = true;
  bool automaticSqlCompletions = true;
  bool autoCloseBracketsQuotes = true;
  KeywordCase keywordCase = KeywordCase::upper;
  bool catalogChecks = true;
  std::string newTabTemplate{kDefaultNewTabTemplate};
  bool fontLigatures = true;
  std::uint16_t lineHeightPercent = 140;
  DefaultTransactionMode defaultTransactionMode = DefaultTransactionMode::autoCommit;
  bool confirmCloseUnsavedTab = true;
  bool highlightMatchingIdentifiers = true;
  bool bracketMatching = true;
  bool snippets = true;
  bool focusResultsAfterRun = false;
  ResultsOnRun resultsOnRun = ResultsOnRun::replace;
  bool formatOnSave = false;
  FormatCommaStyle formatCommaStyle = FormatCommaStyle::trailing;
  KeyBindings keyBindings = KeyBindings::standard;
  RunShortcut runShortcut = RunShortcut::statement;

  static SqlEditorSettings defaults() { return {}; }
  static SqlEditorSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const SqlEditorSettings&) const = default;
};

}  // namespace ondrel
