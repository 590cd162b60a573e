#include "pgwire/value.hpp"

#include <bit>
#include <string>

#include "value_internal.hpp"

namespace pgwire {

Result<Value> decode_value(std::uint32_t type_oid, Format format, std::string_view data, const TextStyles& styles) {
  return format == Format::binary ? detail::decode_binary(type_oid, data)
                                  : detail::decode_text(type_oid, data, styles);
}

TextStyles TextStyles::from_parameters(std::string_view date_style) {
  // The server reports "SQL, DMY"; letter case and blanks do not matter.
  std::string order;
  const auto comma = date_style.find(',');
  if (comma != std::string_view::npos) {
    for (const char c : date_style.substr(comma + 1)) {
      if (c != ' ') order.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
  }
  TextStyles styles;
  if (order == "dmy") styles.order = DateOrder::dmy;
  if (order == "ymd") styles.order = DateOrder::ymd;
  return styles;
}

std::int32_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Days since 1970-01-01 by the usual era arithmetic, then shifted to 2000-01-01.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t unix_days = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return static_cast<std::int32_t>(unix_days - 10957);
}

namespace {
std::string be_bytes(std::uint64_t v, int n) {
  std::string out(static_cast<std::size_t>(n), '\0');
  for (int i = n - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
  return out;
}
}  // namespace

ParamValue param_text(std::string text) { return ParamValue{std::move(text), Format::text}; }
ParamValue param_null() { return ParamValue{std::nullopt, Format::text}; }
ParamValue param_int4(std::int32_t v) { return ParamValue{be_bytes(static_cast<std::uint32_t>(v), 4), Format::binary}; }
ParamValue param_int8(std::int64_t v) { return ParamValue{be_bytes(static_cast<std::uint64_t>(v), 8), Format::binary}; }
ParamValue param_float8(double v) { return ParamValue{be_bytes(std::bit_cast<std::uint64_t>(v), 8), Format::binary}; }
ParamValue param_bool(bool v) { return ParamValue{std::string(1, v ? '\1' : '\0'), Format::binary}; }
ParamValue param_bytea(std::string bytes) { return ParamValue{std::move(bytes), Format::binary}; }

}  // namespace pgwire
