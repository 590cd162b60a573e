#include "core/result_values/json_text_writer.hpp"

#include <charconv>
#include <cmath>

#include "base/utf8.hpp"

namespace ondrel::result_values {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The short escape letter of a byte, or 0 when it has none.
char short_escape(unsigned char c) noexcept {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
  }
}

}  // namespace

std::uint64_t json_escape_overhead(std::string_view text) noexcept {
  std::uint64_t extra = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (short_escape(c) != 0) {
      extra += 1;
    } else if (c < 0x20) {
      extra += 5;
    }
  }
  return extra;
}

void JsonTextWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view text) {
  separate();
  if (!utf8::is_valid(text)) ok_ = false;
  out_ += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    if (const char letter = short_escape(c); letter != 0) {
      out_ += '\\';
      out_ += letter;
    } else {
      out_ += "\\u00";
      out_ += kHex[c >> 4];
      out_ += kHex[c & 0xf];
    }
  }
  out_.append(text.substr(plain_from));
  out_ += '"';
}

void JsonTextWriter::optional_string(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonTextWriter::unsigned_number(std::uint64_t value) {
  separate();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void JsonTextWriter::signed_number(std::int64_t value) {
  separate();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void JsonTextWriter::floating_number(double value) {
  if (!std::isfinite(value)) return null();
  separate();
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void JsonTextWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonTextWriter::null() {
  separate();
  out_ += "null";
}

void JsonTextWriter::raw(std::string_view json) {
  separate();
  out_.append(json);
}

}  // namespace ondrel::result_values
