#include "core/write_journal/postgres_output_formats.hpp"

#include <charconv>

#include "base/utf8.hpp"

namespace ondrel::write_journal {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_time_zone_type(std::string_view type) {
  std::string_view base = type.substr(0, type.find('['));
  base = utf8::trim_white_space(base);
  return base == "timestamptz" || (starts_with(base, "timestamp") && base.size() >= 14 && ends_with(base, "with time zone")) ||
         starts_with(base, "tstz");
}

}  // namespace

std::optional<std::string> date_format_risk(const std::vector<std::string>& column_types, std::string_view date_style,
                                            bool time_zone_type_involved) {
  std::string style = utf8::to_valid(date_style);
  for (char& c : style) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (style.size() >= 3 && starts_with(style, "ISO")) return std::nullopt;
  if (time_zone_type_involved) return "Date format";
  for (const std::string& type : column_types) {
    if (is_time_zone_type(type)) return "Date format";
  }
  return std::nullopt;
}

bool extra_float_digits_too_low(std::int64_t server_version_num, std::string_view extra_float_digits) {
  std::string_view text = utf8::trim_white_space(extra_float_digits);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return true;
  }
  std::int32_t digits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), digits);
  if (error != std::errc() || end != text.data() + text.size()) return true;
  return server_version_num < 120000 ? digits < 3 : digits < 1;
}

}  // namespace ondrel::write_journal
