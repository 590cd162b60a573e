#include "core/sql_text/run_scope.hpp"

#include <utility>

#include "base/utf8.hpp"
#include "core/sql_text/split_errors.hpp"

namespace ondrel::sql_text {
namespace {

// True when the text from UTF-16 offset `from` up to `to` holds at most one ";" and otherwise only
// white space. A cursor past the end of the text never qualifies.
bool gap_is_blank(std::string_view text, std::uint64_t from, std::uint64_t to) {
  std::uint64_t units = 0;
  std::size_t at = 0;
  int semicolons = 0;
  while (at < text.size() && units < to) {
    const std::size_t length = utf8::scalar_length_at(text, at);
    const std::uint64_t width = length == 4 ? 2 : 1;
    if (units + width > from) {
      const char32_t c = utf8::scalar_at(text, at);
      if (c == U';') {
        if (++semicolons > 1) return false;
      } else if (!utf8::is_white_space(c)) {
        return false;
      }
    }
    units += width;
    at += length;
  }
  return units >= to;
}

}  // namespace

Expected<std::vector<SplitStatement>, AppError> select_statements_in_scope(std::string_view text,
                                                                           std::vector<SplitStatement> statements,
                                                                           SqlExecutionScope scope,
                                                                           std::optional<std::uint64_t> cursor) {
  if (scope != SqlExecutionScope::CurrentStatement) return statements;
  if (!cursor) return Unexpected(choose_complete_statement());
  const std::uint64_t at = *cursor;
  std::vector<SplitStatement> kept;
  for (SplitStatement& statement : statements) {
    if (statement.start_offset <= at && at <= statement.end_offset) {
      kept.push_back(std::move(statement));
      return kept;
    }
  }
  SplitStatement* before = nullptr;
  for (SplitStatement& statement : statements) {
    if (statement.end_offset <= at) before = &statement;
  }
  if (before != nullptr && gap_is_blank(text, before->end_offset, at)) kept.push_back(std::move(*before));
  return kept;
}

}  // namespace ondrel::sql_text
