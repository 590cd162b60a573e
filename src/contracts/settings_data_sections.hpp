#pragma once
// The settings sections `dataGrid`, `exports`, `explorer` and `keyboard`. Members are declared in
// the order the writer emits them; their initialisers are the defaults.

#include <cstdint>
#include <map>
#include <string>

#include "contracts/json.hpp"
#include "contracts/settings_enum.hpp"

namespace ondrel {

enum class RowDensity : std::uint8_t { compact, balanced, comfortable };
enum class CopyFormat : std::uint8_t { tsv, csv, json, sql };
enum class NullDisplay : std::uint8_t { lower, upper, symbol, blank };
enum class TemporalFormat : std::uint8_t { localized, iso };
enum class TimeZoneDisplay : std::uint8_t { local, utc };
enum class CopyNullAs : std::uint8_t { null, empty };
enum class BooleanDisplay : std::uint8_t { word, number, symbol };
enum class BinaryDisplay : std::uint8_t { hex, base64 };
enum class JsonDisplay : std::uint8_t { compact, pretty };
enum class PlanBandScale : std::uint8_t { fixed, query };
enum class ExportFormat : std::uint8_t { csv, tsv, json, sql };
enum class LineEnding : std::uint8_t { lf, crlf };
enum class ExportEncoding : std::uint8_t { utf8, utf16 };
enum class ExplorerSearchScope : std::uint8_t { currentConnection };

ONDREL_SETTINGS_ENUM_NAMES(RowDensity, "compact", "balanced", "comfortable");
ONDREL_SETTINGS_ENUM_NAMES(CopyFormat, "tsv", "csv", "json", "sql");
ONDREL_SETTINGS_ENUM_NAMES(NullDisplay, "lower", "upper", "symbol", "blank");
ONDREL_SETTINGS_ENUM_NAMES(TemporalFormat, "localized", "iso");
ONDREL_SETTINGS_ENUM_NAMES(TimeZoneDisplay, "local", "utc");
ONDREL_SETTINGS_ENUM_NAMES(CopyNullAs, "null", "empty");
ONDREL_SETTINGS_ENUM_NAMES(BooleanDisplay, "word", "number", "symbol");
ONDREL_SETTINGS_ENUM_NAMES(BinaryDisplay, "hex", "base64");
ONDREL_SETTINGS_ENUM_NAMES(JsonDisplay, "compact", "pretty");
ONDREL_SETTINGS_ENUM_NAMES(PlanBandScale, "fixed", "query");
ONDREL_SETTINGS_ENUM_NAMES(ExportFormat, "csv", "tsv", "json", "sql");
ONDREL_SETTINGS_ENUM_NAMES(LineEnding, "lf", "crlf");
ONDREL_SETTINGS_ENUM_NAMES(ExportEncoding, "utf8", "utf16");
ONDREL_SETTINGS_ENUM_NAMES(ExplorerSearchScope, "currentConnection");

struct DataGridSettings {
  RowDensity rowDensity = RowDensity::balanced;
  std::uint8_t fontSize = 12;
  std::uint32_t maxCellPreviewLength = 120;
  std::uint32_t maxAutomaticColumnWidth = 420;
  CopyFormat defaultCopyFormat = CopyFormat::tsv;
  bool includeColumnHeadersWhenCopying = true;
  std::uint32_t tablePreviewPageSize = 100;
  NullDisplay nullDisplay = NullDisplay::lower;
  TemporalFormat temporalFormat = TemporalFormat::localized;
  TimeZoneDisplay timeZone = TimeZoneDisplay::local;
  CopyNullAs copyNullAs = CopyNullAs::null;
  bool numberGrouping = false;
  bool roundDecimals = false;
  std::uint8_t decimalPlaces = 2;
  BooleanDisplay booleanDisplay = BooleanDisplay::word;
  BinaryDisplay binaryDisplay = BinaryDisplay::hex;
  JsonDisplay jsonDisplay = JsonDisplay::compact;
  bool showRowNumbers = true;
  std::uint32_t resultBatchSize = 1000;
  PlanBandScale planBandScale = PlanBandScale::fixed;

  static DataGridSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const DataGridSettings&) const = default;
};

struct ExportSettings {
  ExportFormat format = ExportFormat::csv;
  std::string delimiter = ",";
  std::string quote = "\"";
  LineEnding lineEnding = LineEnding::lf;
  std::string nullValue = "NULL";
  ExportEncoding encoding = ExportEncoding::utf8;
  bool rememberLastOptions = true;

  static ExportSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const ExportSettings&) const = default;
};

struct ExplorerSettings {
  bool showSystemObjects = false;
  ExplorerSearchScope searchScope = ExplorerSearchScope::currentConnection;

  static ExplorerSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const ExplorerSettings&) const = default;
};

struct KeyboardSettings {
  // Ordered by the bytes of the key, which is also the order the writer emits.
  std::map<std::string, std::string> customShortcuts;

  static KeyboardSettings from_payload(const Json& payload);
  Json serialize() const;
  bool operator==(const KeyboardSettings&) const = default;
};

}  // namespace ondrel
