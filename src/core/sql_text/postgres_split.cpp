#include "core/sql_text/postgres_split.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/postgres_classify.hpp"
#include "core/sql_text/postgres_scanner.hpp"
#include "core/sql_text/split_errors.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using postgres::Piece;

AppError scan_failure_error(const postgres::ScanFailure& failure) {
  if (failure.nul_character) {
    return AppError(ErrorCode::sql_statement_invalid,
                    "The SQL contains a NUL character (\\0), which PostgreSQL cannot read. Remove it and run again.");
  }
  std::string message(utf8::trim_white_space(failure.message));
  if (message.empty()) return choose_complete_statement();
  message[0] = ascii::to_upper(message[0]);
  message += '.';
  return AppError(ErrorCode::sql_statement_invalid, std::move(message));
}

// Cuts at every ";" token outside parentheses. Only single-character tokens count, so semicolons in
// strings, quoted names, dollar-quoted bodies and comments never cut.
Expected<std::vector<Piece>, AppError> split_with_scanner(std::string_view text) {
  auto tokens = postgres::scan_tokens(text);
  if (!tokens) return Unexpected(scan_failure_error(tokens.error()));
  std::vector<Piece> pieces;
  std::size_t begin = 0;
  std::size_t depth = 0;
  for (const postgres::Token& token : *tokens) {
    if (token.kind != postgres::TokenKind::SingleCharacter || token.end != token.start + 1) continue;
    const char c = text[token.start];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ';' && depth == 0) {
      pieces.push_back(Piece{begin, token.start});
      begin = token.end;
    }
  }
  pieces.push_back(Piece{begin, text.size()});
  return pieces;
}

}  // namespace

std::optional<std::size_t> skip_space_and_comments(std::string_view piece) noexcept {
  std::size_t i = 0;
  while (i < piece.size()) {
    if (utf8::is_white_space(utf8::scalar_at(piece, i))) {
      i += utf8::scalar_length_at(piece, i);
    } else if (piece.substr(i).starts_with("--")) {
      const std::size_t feed = scan::next_line_feed(piece, i + 2);
      i = feed == piece.size() ? feed : feed + 1;
    } else if (piece.substr(i).starts_with("/*")) {
      i = scan::block_comment_end(piece, i, true).end;
    } else {
      return i;
    }
  }
  return std::nullopt;
}

Expected<std::vector<SplitStatement>, AppError> split_postgres_statements(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Unexpected(scan_failure_error(postgres::ScanFailure{true, {}}));
  std::vector<Piece> pieces;
  if (std::optional<std::vector<Piece>> parsed = postgres::split_with_parser(text)) {
    pieces = std::move(*parsed);
  } else {
    ONDREL_ASSIGN_OR_RETURN(pieces, split_with_scanner(text));
  }
  std::vector<SplitStatement> statements;
  statements.reserve(pieces.size());
  scan::Utf16Counter offsets(text);
  for (const Piece& piece : pieces) {
    const std::string_view slice = text.substr(piece.begin, piece.end - piece.begin);
    const std::optional<std::size_t> first = skip_space_and_comments(slice);
    if (!first) continue;
    const std::string_view body = utf8::trim_white_space(slice.substr(*first));
    statements.push_back(scan::make_split_statement(text, offsets, piece.begin, piece.begin + *first, piece.end,
                                                    classify_postgres_statement(body)));
  }
  if (statements.empty()) return Unexpected(choose_complete_statement());
  return statements;
}

}  // namespace ondrel::sql_text
