#pragma once
// libpg_query's scanner and parser-based splitter, seen as plain records. Token kinds are read from
// the library's own names for them, never from its numbers, which move between releases.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace ondrel::sql_text::postgres {

enum class TokenKind : unsigned char { Keyword, Identifier, SingleCharacter, Other };

// A scanned token (comments are left out). Offsets are bytes of the scanned text.
struct Token {
  std::size_t start = 0;
  std::size_t end = 0;
  TokenKind kind = TokenKind::Other;
};

struct ScanFailure {
  bool nul_character = false;
  std::string message;  // the scanner's own text, untrimmed; empty when it gave none
};

Expected<std::vector<Token>, ScanFailure> scan_tokens(std::string_view text);

// A statement's bytes as the parser cut it: without its separating semicolon, with the white space
// and comments that precede it.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// None when the text does not parse (or holds a NUL character).
std::optional<std::vector<Piece>> split_with_parser(std::string_view text);

// The names of every function call in the text's parse tree, in walk order, as the parser gives
// them (unquoted names lower-cased): the last part of each qualified name. None when the text does
// not parse.
std::optional<std::vector<std::string>> called_function_names(std::string_view text);

}  // namespace ondrel::sql_text::postgres
