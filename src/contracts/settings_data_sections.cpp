#include "contracts/settings_data_sections.hpp"

#include <algorithm>
#include <vector>

#include "contracts/settings_read_rules.hpp"
#include "contracts/settings_text.hpp"
#include "base/utf8.hpp"

namespace ondrel {

using namespace settings_rules;

namespace {

constexpr std::size_t kNullValueLimit = 32;
constexpr std::size_t kShortcutLimit = 128;

std::map<std::string, std::string> read_shortcuts(const Json* value) {
  std::map<std::string, std::string> shortcuts;
  if (value == nullptr || !value->is_object()) return shortcuts;
  // Members are visited in byte order of their stored keys, so when two keys trim to the same
  // text the greater stored key wins, whatever their order in the document.
  std::vector<const Json::object_t::value_type*> members;
  for (const auto& member : value->get_ref<const Json::object_t&>()) members.push_back(&member);
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* member : members) {
    const auto text = json::string(member->second);
    if (!text) continue;
    const std::string_view key = utf8::trim_white_space(member->first);
    const std::string_view shortcut = utf8::trim_white_space(*text);
    if (key.empty() || shortcut.empty()) continue;
    shortcuts.insert_or_assign(std::string(utf8::first_scalars(key, kShortcutLimit)),
                               std::string(utf8::first_scalars(shortcut, kShortcutLimit)));
  }
  return shortcuts;
}

}  // namespace

DataGridSettings DataGridSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "dataGrid");
  const DataGridSettings d;
  DataGridSettings r;
  r.rowDensity = read_name(s.field("rowDensity", "table-density"), d.rowDensity);
  r.fontSize = read_clamped<std::uint8_t>(s.field("fontSize", "table-font-size"), d.fontSize, 11, 18);
  r.maxCellPreviewLength =
      read_clamped<std::uint32_t>(s.field("maxCellPreviewLength", "cell-preview-length"), d.maxCellPreviewLength, 40, 500);
  r.maxAutomaticColumnWidth = read_clamped<std::uint32_t>(s.field("maxAutomaticColumnWidth", "automatic-column-width"),
                                                          d.maxAutomaticColumnWidth, 160, 800);
  r.defaultCopyFormat = read_name(s.field("defaultCopyFormat", "copy-format"), d.defaultCopyFormat);
  r.includeColumnHeadersWhenCopying =
      read_bool(s.field("includeColumnHeadersWhenCopying", "copy-headers"), d.includeColumnHeadersWhenCopying);
  r.tablePreviewPageSize = read_one_of(s.field("tablePreviewPageSize", "table-preview-page-size"),
                                       d.tablePreviewPageSize, {25, 50, 100, 250, 500});
  r.nullDisplay = read_name(s.field("nullDisplay"), d.nullDisplay);
  r.temporalFormat = read_name(s.field("temporalFormat"), d.temporalFormat);
  r.timeZone = read_name(s.field("timeZone"), d.timeZone);
  r.copyNullAs = read_name(s.field("copyNullAs"), d.copyNullAs);
  r.numberGrouping = read_bool(s.field("numberGrouping"), d.numberGrouping);
  r.roundDecimals = read_bool(s.field("roundDecimals"), d.roundDecimals);
  r.decimalPlaces = read_clamped<std::uint8_t>(s.field("decimalPlaces"), d.decimalPlaces, 0, 10);
  r.booleanDisplay = read_name(s.field("booleanDisplay"), d.booleanDisplay);
  r.binaryDisplay = read_name(s.field("binaryDisplay"), d.binaryDisplay);
  r.jsonDisplay = read_name(s.field("jsonDisplay"), d.jsonDisplay);
  r.showRowNumbers = read_bool(s.field("showRowNumbers"), d.showRowNumbers);
  r.resultBatchSize = read_one_of(s.field("resultBatchSize"), d.resultBatchSize, {250, 500, 1000, 2000, 5000});
  r.planBandScale = read_name(s.field("planBandScale"), d.planBandScale);
  return r;
}

Json DataGridSettings::serialize() const {
  Json o = Json::object();
  o["rowDensity"] = name_of(rowDensity);
  o["fontSize"] = fontSize;
  o["maxCellPreviewLength"] = maxCellPreviewLength;
  o["maxAutomaticColumnWidth"] = maxAutomaticColumnWidth;
  o["defaultCopyFormat"] = name_of(defaultCopyFormat);
  o["includeColumnHeadersWhenCopying"] = includeColumnHeadersWhenCopying;
  o["tablePreviewPageSize"] = tablePreviewPageSize;
  o["nullDisplay"] = name_of(nullDisplay);
  o["temporalFormat"] = name_of(temporalFormat);
  o["timeZone"] = name_of(timeZone);
  o["copyNullAs"] = name_of(copyNullAs);
  o["numberGrouping"] = numberGrouping;
  o["roundDecimals"] = roundDecimals;
  o["decimalPlaces"] = decimalPlaces;
  o["booleanDisplay"] = name_of(booleanDisplay);
  o["binaryDisplay"] = name_of(binaryDisplay);
  o["jsonDisplay"] = name_of(jsonDisplay);
  o["showRowNumbers"] = showRowNumbers;
  o["resultBatchSize"] = resultBatchSize;
  o["planBandScale"] = name_of(planBandScale);
  return o;
}

ExportSettings ExportSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "exports");
  const ExportSettings d;
  ExportSettings r;
  r.format = read_name(s.field("format"), d.format);
  r.delimiter = settings_single_char_or_default(s.field("delimiter"), d.delimiter);
  r.quote = settings_single_char_or_default(s.field("quote"), d.quote);
  r.lineEnding = read_name(s.field("lineEnding"), d.lineEnding);
  r.nullValue = read_trimmed_text(s.field("nullValue"), d.nullValue, kNullValueLimit);
  r.encoding = read_name(s.field("encoding"), d.encoding);
  r.rememberLastOptions = read_bool(s.field("rememberLastOptions"), d.rememberLastOptions);
  return r;
}

Json ExportSettings::serialize() const {
  Json o = Json::object();
  o["format"] = name_of(format);
  o["delimiter"] = delimiter;
  o["quote"] = quote;
  o["lineEnding"] = name_of(lineEnding);
  o["nullValue"] = nullValue;
  o["encoding"] = name_of(encoding);
  o["rememberLastOptions"] = rememberLastOptions;
  return o;
}

ExplorerSettings ExplorerSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "explorer");
  const ExplorerSettings d;
  ExplorerSettings r;
  r.showSystemObjects = read_bool(s.field("showSystemObjects", "show-system-objects"), d.showSystemObjects);
  // The search scope has one value; whatever the document holds reads as it.
  r.searchScope = ExplorerSearchScope::currentConnection;
  return r;
}

Json ExplorerSettings::serialize() const {
  Json o = Json::object();
  o["showSystemObjects"] = showSystemObjects;
  o["searchScope"] = name_of(searchScope);
  return o;
}

KeyboardSettings KeyboardSettings::from_payload(const Json& payload) {
  const SectionSource s(payload, "keyboard");
  KeyboardSettings r;
  r.customShortcuts = read_shortcuts(s.field("customShortcuts", "custom-shortcuts"));
  return r;
}

Json KeyboardSettings::serialize() const {
  Json shortcuts = Json::object();
  for (const auto& [key, value] : customShortcuts) shortcuts[key] = value;
  Json o = Json::object();
  o["customShortcuts"] = std::move(shortcuts);
  return o;
}

}  // namespace ondrel
