#pragma once
// The settings sections `connectionsSafety`, `terminal`, `privacy` and `schemaHistory`. Members
// are declared in the order the writer emits them; their initialisers are the defaults.

#include <cstdint>
#include <string>
#include <vector>

#include "contracts/json.hpp"
#include "contracts/settings_enum.hpp"

namespace ondrel {

enum class HighRiskConfirmation : std::uint8_t { typeOnProduction, typeToConfirm, click, off };
enum class DefaultSslMode : std::uint8_t { disable, prefer, require, verifyFull };
enum class TerminalCursorStyle : std::uint8_t { bar, block, underline };

ONDREL_SETTINGS_ENUM_NAMES(HighRiskConfirmation, "typeOnProduction", "typeToConfirm", "click", "off");
ONDREL_SETTINGS_ENUM_NAMES(DefaultSslMode, "disable", "prefer", "require", "verify-full");
ONDREL_SETTINGS_ENUM_NAMES(TerminalCursorStyle, "bar", "block", "underline");

struct ConnectionsSafetySettings {
  std::uint8_t defaultConnectTimeoutSeconds = 10;
  bool defaultWriteLockState = true;
  HighRiskConfirmation highRiskConfirmation = HighRiskConfirmation::typeOnProduction;
  std::uint32_t maxResultRows = 10000;
  std::uint32_t statementTimeoutSeconds = 0;
  std::uint32_t ddlLockTimeoutSeconds = 5;
  DefaultSslMode defaultSslMode = DefaultSslMode::prefer;
  std::string applicationName = "Ondrel";
  bool autoReconnect = false;
  std::uint32_t idleDisconnectMinutes = 0;
  std::uint32_t relockAfterMinutes = 0;
  // Scales every database deadline; always 1, 2 or 4 after reading.
  std::uint32_t timeoutMultiplier = 1;

  // `current_version` is the document's version flag: without it "typeToConfirm" reads as
  // "typeOnProduction", because older documents used that name for the stricter behaviour.
  static ConnectionsSafetySettings from_payload(const Json& payload, bool current_version);
  Json serialize() const;
  bool operator==(const ConnectionsSafetySettings&) const = default;
};

struct TerminalSettings {
  std::uint8_t fontSize = 10;
  TerminalCursorStyle cursorStyle = TerminalCursorStyle::bar;
  bool cursorBlink = true;
  std::uint32_t scrollback = 10000;
  std::string shell;
  std::string startDirectory;
  std::string shellArguments;
  bool copyOnSelect = false;

  static TerminalSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const TerminalSettings&) const = default;
};

struct PrivacySettings {
  bool queryHistory = true;
  std::uint32_t queryHistoryRetentionDays = 30;
  bool keepUnsuccessfulRuns = true;
  bool keepRowsForUndo = true;
  std::uint32_t undoRowsPerWrite = 50000;
  std::vector<std::string> undoExcludedConnections;

  static PrivacySettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const PrivacySettings&) const = default;
};

struct SchemaHistorySettings {
  bool enabled = true;
  std::uint32_t keepCheckinsDays = 90;

  static SchemaHistorySettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const SchemaHistorySettings&) const = default;
};

}  // namespace ondrel
