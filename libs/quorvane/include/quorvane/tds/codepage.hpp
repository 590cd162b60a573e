#pragma once
// The text encodings that SQL Server collations name (WHATWG names), converted strictly: a byte
// sequence or a character without a mapping is an error, never a replacement character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

enum class TextEncoding : std::uint8_t {
  Windows874, Windows1250, Windows1251, Windows1252, Windows1253, Windows1254, Windows1255,
  Windows1256, Windows1257, Windows1258, ShiftJis, EucKr, Big5, Gb18030, Utf16Le,
};

std::string_view encoding_name(TextEncoding encoding);

// Decodes non-Unicode column data. A UTF-16LE encoding reads the bytes as UTF-16LE.
// Errors: Encoding "invalid sequence" for malformed data; Encoding for a code page this build
// cannot convert.
TdsResult<std::string> decode_codepage(TextEncoding encoding, std::span<const std::uint8_t> bytes);

// Encodes UTF-8 text into the code page (UTF-16LE is written as UTF-8, as the wire expects for
// those collations). Errors: Encoding "unrepresentable character".
TdsResult<Bytes> encode_codepage(TextEncoding encoding, std::string_view utf8);

namespace detail {
extern const char16_t kWindows874[128];
extern const char16_t kWindows1250[128];
extern const char16_t kWindows1251[128];
extern const char16_t kWindows1252[128];
extern const char16_t kWindows1253[128];
extern const char16_t kWindows1254[128];
extern const char16_t kWindows1255[128];
extern const char16_t kWindows1256[128];
extern const char16_t kWindows1257[128];
extern const char16_t kWindows1258[128];

// WHATWG pointer indexes; 0 marks a pointer without a code point.
extern const char32_t kShiftJisIndex[11280];
extern const char32_t kEucKrIndex[23940];
extern const char32_t kBig5Index[19782];
extern const char32_t kGb18030Index[23940];
struct Gb18030Range {
  std::uint32_t pointer;
  char32_t code_point;
};
extern const Gb18030Range kGb18030Ranges[];
extern const std::size_t kGb18030RangeCount;
}  // namespace detail

}  // namespace quorvane
