#include "quorvane/tds/column_data.hpp"

#include <cstdio>

namespace quorvane {

std::string_view kind_name(ColumnKind k) {
  static constexpr std::string_view names[] = {
      "U8", "I16", "I32", "I64", "F32", "F64", "Bit", "String", "Guid", "Binary", "Numeric", "Xml", "DateTime",
      "SmallDateTime", "Time", "Date", "DateTime2", "DateTimeOffset"};
  return names[static_cast<int>(k)];
}

namespace {

std::string show(std::monostate) { return ""; }
std::string show(std::uint8_t v) { return std::to_string(v); }
std::string show(std::int16_t v) { return std::to_string(v); }
std::string show(std::int32_t v) { return std::to_string(v); }
std::string show(std::int64_t v) { return std::to_string(v); }
std::string show(float v) { char b[32]; std::snprintf(b, sizeof b, "%g", static_cast<double>(v)); return b; }
std::string show(double v) { char b[32]; std::snprintf(b, sizeof b, "%g", v); return b; }
std::string show(bool v) { return v ? "true" : "false"; }
std::string show(const std::string& v) { return "\"" + v + "\""; }
std::string show(const Guid& g) {
  char b[40];
  std::snprintf(b, sizeof b, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[0], g[1], g[2],
                g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return b;
}
std::string show(const Bytes& v) { return std::to_string(v.size()) + " bytes"; }
std::string show(const TdsNumeric& v) { return v.to_string(); }
std::string show(const XmlData& v) { return "XmlData { data: \"" + v.data + "\", schema: " + (v.schema ? "Some(..)" : "None") + " }"; }
std::string show(const DateTime& v) {
  return "DateTime { days: " + std::to_string(v.days) + ", seconds_fragments: " + std::to_string(v.seconds_fragments) + " }";
}
std::string show(const SmallDateTime& v) {
  return "SmallDateTime { days: " + std::to_string(v.days) + ", seconds_fragments: " + std::to_string(v.seconds_fragments) + " }";
}
std::string show(const Time& v) {
  return "Time { increments: " + std::to_string(v.increments) + ", scale: " + std::to_string(v.scale) + " }";
}
std::string show(const Date& v) { return "Date(" + std::to_string(v.days) + ")"; }
std::string show(const DateTime2& v) { return "DateTime2 { date: " + show(v.date) + ", time: " + show(v.time) + " }"; }
std::string show(const DateTimeOffset& v) {
  return "DateTimeOffset { datetime2: " + show(v.datetime2) + ", offset: " + std::to_string(v.offset) + " }";
}

}  // namespace

std::string TdsColumnData::debug() const {
  std::string inner = std::visit([](const auto& v) { return show(v); }, value_);
  return std::string(kind_name(kind_)) + (is_null() ? "(None)" : "(Some(" + inner + "))");
}

}  // namespace quorvane
