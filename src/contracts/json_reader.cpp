#include "contracts/json_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace ondrel::json {
namespace {

// A text written the way the page sees it in messages: in double quotes, with quotes, backslashes
// and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", byte);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Shortest text that reads back as the same double, always with a decimal point.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Joins pieces with append: g++ 12 at -O3 warns falsely about operator+ chains on strings.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const auto piece : pieces) out.append(piece);
  return out;
}

std::string backquoted(std::string_view word) { return concat({"`", word, "`"}); }

}  // namespace

std::string describe_found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned: return concat({"integer `", std::to_string(value.get<std::uint64_t>()), "`"});
    case Json::value_t::number_integer: return concat({"integer `", std::to_string(value.get<std::int64_t>()), "`"});
    case Json::value_t::number_float: return concat({"floating point `", float_text(value.get<double>()), "`"});
    case Json::value_t::string: return concat({"string ", debug_quoted(value.get_ref<const std::string&>())});
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: return "null";
  }
  return "null";
}

ReadError missing_field(std::string_view key) { return {concat({"missing field ", backquoted(key)})}; }

ReadError invalid_type(const Json& found, std::string_view expected) {
  return {concat({"invalid type: ", describe_found(found), ", expected ", expected})};
}

ReadError invalid_value(const Json& found, std::string_view expected) {
  return invalid_value_text(describe_found(found), expected);
}

ReadError invalid_value_text(std::string_view found, std::string_view expected) {
  return {concat({"invalid value: ", found, ", expected ", expected})};
}

std::string expected_one_of(std::span<const std::string_view> words) {
  switch (words.size()) {
    case 0: return "there are no variants";
    case 1: return backquoted(words[0]);
    case 2: return concat({backquoted(words[0]), " or ", backquoted(words[1])});
    default: break;
  }
  std::string out = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) out += ", ";
    out += backquoted(words[i]);
  }
  return out;
}

ReadError unknown_variant(std::string_view word, std::span<const std::string_view> variants) {
  if (variants.empty()) return {concat({"unknown variant ", backquoted(word), ", there are no variants"})};
  return {concat({"unknown variant ", backquoted(word), ", expected ", expected_one_of(variants)})};
}

ReadError invalid_length(std::size_t length, std::string_view expected) {
  return {concat({"invalid length ", std::to_string(length), ", expected ", expected})};
}

Read<std::string> JsonRead<std::string>::read(const Json& value) {
  if (!value.is_string()) return Unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Read<bool> JsonRead<bool>::read(const Json& value) {
  if (!value.is_boolean()) return Unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Read<double> JsonRead<double>::read(const Json& value) {
  if (!value.is_number()) return Unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

namespace detail {

Read<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name) {
  if (const auto number = json::signed_integer(value)) {
    if (*number < min || *number > max) return Unexpected(invalid_value(value, name));
    return *number;
  }
  // An integer beyond the signed range is the right type with a wrong value.
  if (json::unsigned_integer(value)) return Unexpected(invalid_value(value, name));
  return Unexpected(invalid_type(value, name));
}

Read<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name) {
  if (const auto number = json::unsigned_integer(value)) {
    if (*number > max) return Unexpected(invalid_value(value, name));
    return *number;
  }
  // A negative integer is the right type with a wrong value.
  if (json::signed_integer(value)) return Unexpected(invalid_value(value, name));
  return Unexpected(invalid_type(value, name));
}

}  // namespace detail

Read<std::size_t> read_variant(const Json& value, std::span<const std::string_view> words, std::string_view expecting) {
  if (!value.is_string()) return Unexpected(invalid_type(value, expecting));
  const auto& word = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return i;
  }
  return Unexpected(unknown_variant(word, words));
}

Read<std::size_t> read_enum_word(const Json& value, std::span<const std::string_view> words) {
  if (value.is_object()) {
    if (value.size() != 1) return Unexpected(invalid_value(value, "map with a single key"));
    const auto entry = value.begin();
    const Json& content = entry.value();
    if (!content.is_null() && !(content.is_object() && content.empty())) {
      return Unexpected(invalid_type(content, "unit variant"));
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == entry.key()) return i;
    }
    return Unexpected(unknown_variant(entry.key(), words));
  }
  if (!value.is_string()) return Unexpected(invalid_type(value, "string or map"));
  const auto& text = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == text) return i;
  }
  return Unexpected(unknown_variant(text, words));
}

Json finite_number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Read<RecordReader> RecordReader::open(const Json& value, std::string_view expecting, std::size_t field_count,
                                      bool positional) {
  if (value.is_object() || (positional && value.is_array())) return RecordReader(value, expecting, field_count);
  return Unexpected(invalid_type(value, expecting));
}

const Json* RecordReader::next_field(std::string_view key) {
  if (value_->is_object()) return member(*value_, key);
  const std::size_t index = position_++;
  return index < value_->size() ? &(*value_)[index] : nullptr;
}

void RecordReader::note_missing(std::string_view key) {
  if (missing_error_) return;
  if (value_->is_array()) {
    missing_error_ = invalid_length(value_->size(), concat({expecting_, " with ", std::to_string(field_count_),
                                                             field_count_ == 1 ? " element" : " elements"}));
  } else {
    missing_error_ = missing_field(key);
  }
}

void RecordReader::note_value_error(ReadError error) {
  if (!value_error_) value_error_ = std::move(error);
}

Read<void> RecordReader::finish() {
  if (value_error_) return Unexpected(std::move(*value_error_));
  if (missing_error_) return Unexpected(std::move(*missing_error_));
  if (value_->is_array() && value_->size() > field_count_) {
    return Unexpected(invalid_length(value_->size(), "fewer elements in array"));
  }
  return {};
}

}  // namespace ondrel::json
