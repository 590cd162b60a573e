#include "core/sql_parameters/parameter_values.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "base/utf8.hpp"

namespace ondrel::sql_parameters {
namespace {

constexpr std::array<std::string_view, 3> kKindNames = {"text", "number", "null"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  // from_chars reads an optional "-" but no "+".
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_finite_decimal(std::string_view text) {
  bool has_digit = false;
  for (const char c : text) {
    if (is_digit(c)) {
      has_digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  if (!has_digit) return false;
  std::string_view number = text;
  if (number.size() > 1 && number.front() == '+' && number[1] != '+' && number[1] != '-') number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  return error == std::errc() && end == number.data() + number.size() && std::isfinite(value);
}

}  // namespace

json::Read<SqlParameterValue> SqlParameterValue::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SqlParameterValue", 3, false);
  if (!reader) return Unexpected(std::move(reader).error());
  SqlParameterValue out;
  reader->required("key", out.key);
  reader->optional("value", out.value);
  Json kind_json;
  reader->required("kind", kind_json);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  auto index = json::read_variant(kind_json, kKindNames, "enum SqlParameterKind");
  if (!index) return Unexpected(std::move(index).error());
  out.kind = static_cast<SqlParameterKind>(*index);
  return out;
}

std::optional<BoundParameterValue> parse_number_parameter(std::string_view text) {
  const std::string_view trimmed = utf8::trim_white_space(text);
  if (auto integer = parse_integer(trimmed)) return BoundParameterValue(*integer);
  if (is_finite_decimal(trimmed)) return BoundParameterValue(DecimalText{std::string(trimmed)});
  return std::nullopt;
}

Expected<BoundParameterValue, AppError> convert_parameter_value(const SqlParameterValue& value, std::string_view label) {
  switch (value.kind) {
    case SqlParameterKind::null:
      return BoundParameterValue(SqlNull{});
    case SqlParameterKind::number: {
      if (auto number = parse_number_parameter(value.value.value_or(""))) return std::move(*number);
      return Unexpected(AppError(ErrorCode::sql_statement_invalid, std::string(label) + " needs a number."));
    }
    case SqlParameterKind::text:
      break;
  }
  return BoundParameterValue(value.value.value_or(std::string()));
}

ParameterValueIndex::ParameterValueIndex(const std::vector<SqlParameterValue>& values) {
  for (const SqlParameterValue& value : values) by_key_[value.key] = &value;
}

const SqlParameterValue* ParameterValueIndex::find(const std::string& name) const {
  const auto found = by_key_.find(name);
  return found == by_key_.end() ? nullptr : found->second;
}

Expected<void, AppError> bind_reference_value(SqlParameterReference& reference, const ParameterValueIndex& values) {
  const SqlParameterValue* value = values.find(reference.name);
  if (value == nullptr) {
    return Unexpected(
        AppError(ErrorCode::sql_statement_invalid, "Enter a value for " + reference.label + " to run this SQL."));
  }
  auto converted = convert_parameter_value(*value, reference.label);
  if (!converted) return Unexpected(std::move(converted).error());
  reference.bound = std::move(*converted);
  return {};
}

}  // namespace ondrel::sql_parameters
