#include "core/sql_text/mysql_split.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/mysql_classify.hpp"
#include "core/sql_text/split_errors.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

constexpr char kExecutableComment[] =
    "The editor does not run executable comments (/*! … */ or /*M! … */): the server runs the SQL inside them "
    "depending on its version, so Ondrel cannot check it first. Remove the comment markers to run that SQL, or "
    "delete the comment.";
constexpr char kConnectionSettings[] =
    "The editor does not run SET NAMES, character set changes or RESET: they would change how Ondrel reads this "
    "connection. Reconnect to start a fresh session.";
constexpr char kWrapStoredProgram[] =
    "Wrap a stored program with a BEGIN … END body in DELIMITER $$ … $$ so its statements stay together.";
constexpr char kSqlModeNotLast[] =
    "Run a sql_mode change on its own or as the last statement: the statements after it are read with the new mode.";

struct Modes {
  bool no_backslash_escapes = false;
  bool ansi_quotes = false;
  bool other_dialect = false;
};

Modes read_modes(std::string_view sql_mode) {
  Modes modes;
  std::size_t from = 0;
  while (from <= sql_mode.size()) {
    std::size_t comma = sql_mode.find(',', from);
    if (comma == std::string_view::npos) comma = sql_mode.size();
    const std::string_view name = sql_mode.substr(from, comma - from);
    if (name == "NO_BACKSLASH_ESCAPES") modes.no_backslash_escapes = true;
    if (name == "ANSI_QUOTES") modes.ansi_quotes = true;
    if (name == "DB2" || name == "MSSQL" || name == "ORACLE" || name == "POSTGRESQL") modes.other_dialect = true;
    from = comma + 1;
  }
  return modes;
}

bool continues_word(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '$' || c == '_' || c >= 0x80;
}

bool holds(const std::vector<StatementWord>& words, std::string_view word) { return scan::any_word(words, {word}); }

class MysqlSplitter {
 public:
  MysqlSplitter(std::string_view text, Modes modes) : text_(text), modes_(modes) {}

  Expected<std::vector<SplitStatement>, AppError> run() {
    while (pos_ < text_.size()) {
      if (std::optional<AppError> error = step()) return Unexpected(std::move(*error));
    }
    if (depth_ != 0) return Unexpected(choose_complete_statement());
    if (std::optional<AppError> error = finish(text_.size())) return Unexpected(std::move(*error));
    if (records_.empty()) return Unexpected(choose_complete_statement());
    for (std::size_t i = 0; i + 1 < records_.size(); ++i) {
      const std::string upper = ascii::to_upper(utf8::trim_white_space(records_[i].sql));
      if (upper.starts_with("SET") && upper.find("SQL_MODE") != std::string::npos) {
        return Unexpected(invalid_scope(kSqlModeNotLast));
      }
    }
    return std::move(records_);
  }

 private:
  unsigned char at(std::size_t i) const { return scan::byte_at(text_, i); }
  bool delimiter_at(std::size_t i) const { return text_.substr(i).starts_with(delimiter_); }

  std::optional<AppError> step() {
    const unsigned char c = at(pos_);
    if (scan::is_space(c)) {
      ++pos_;
      return std::nullopt;
    }
    if (!open_ && text_.size() - pos_ >= 10 && scan::has_at_ascii_ci(text_, pos_, "DELIMITER")) {
      const unsigned char after = at(pos_ + 9);
      if (after == ' ' || after == '\t' || after == '\f' || after == '\r') return delimiter_line();
    }
    if (c == '#' || (c == '-' && at(pos_ + 1) == '-' && pos_ + 2 < text_.size() && at(pos_ + 2) < 33)) {
      while (pos_ < text_.size() && at(pos_) != '\n' && at(pos_) != '\r') ++pos_;
      return std::nullopt;
    }
    if (c == '/' && at(pos_ + 1) == '*' && pos_ + 1 < text_.size()) {
      const unsigned char marker = at(pos_ + 2);
      const bool executable = (marker == '!' && pos_ + 2 < text_.size()) ||
                              ((marker == 'M' || marker == 'm') && at(pos_ + 3) == '!' && pos_ + 3 < text_.size());
      if (executable) return invalid_scope(kExecutableComment);
      const scan::RunEnd comment = scan::block_comment_end(text_, pos_, false);
      if (!comment.closed) return choose_complete_statement();
      pos_ = comment.end;
      return std::nullopt;
    }
    if (delimiter_at(pos_)) {
      if (depth_ != 0) return choose_complete_statement();
      if (std::optional<AppError> error = finish(pos_)) return error;
      pos_ += delimiter_.size();
      return std::nullopt;
    }
    if (!open_) {
      open_ = true;
      start_ = pos_;
    }
    if (c == '\'' || c == '"' || c == '`') {
      const bool backslash = c != '`' && !modes_.no_backslash_escapes && !(c == '"' && modes_.ansi_quotes);
      const scan::RunEnd run = scan::quoted_run_end(text_, pos_, c, true, backslash);
      if (!run.closed) return choose_complete_statement();
      pos_ = run.end;
      return std::nullopt;
    }
    if (scan::is_ascii_letter(c) || c == '_') {
      word();
      return std::nullopt;
    }
    if (c == '(') {
      ++depth_;
    } else if (c == ')') {
      if (depth_ == 0) return choose_complete_statement();
      --depth_;
    } else if (c == ':' && at(pos_ + 1) == '=') {
      words_.push_back(StatementWord{"SIDE_EFFECT", depth_});
    }
    ++pos_;
    return std::nullopt;
  }

  std::optional<AppError> delimiter_line() {
    const std::size_t line_end = scan::next_line_feed(text_, pos_ + 9);
    const std::string_view rest = utf8::trim_white_space(text_.substr(pos_ + 9, line_end - (pos_ + 9)));
    if (rest.empty() || rest.find('\\') != std::string_view::npos) return choose_complete_statement();
    for (std::size_t i = 0; i < rest.size(); i += utf8::scalar_length_at(rest, i)) {
      if (utf8::is_white_space(utf8::scalar_at(rest, i))) return choose_complete_statement();
    }
    delimiter_ = rest;
    pos_ = line_end;
    return std::nullopt;
  }

  void word() {
    std::size_t end = pos_ + 1;
    while (end < text_.size() && continues_word(at(end)) && !delimiter_at(end)) ++end;
    std::string upper = ascii::to_upper(text_.substr(pos_, end - pos_));
    // INSERT(...) and REPLACE(...) inside a query are the string functions of those names.
    if ((upper == "INSERT" || upper == "REPLACE") && !words_.empty() &&
        scan::is_one_of(words_.front().text,
                        {"SET", "WITH", "SHOW", "DESC", "TABLE", "SELECT", "VALUES", "EXPLAIN", "DESCRIBE"}) &&
        scan::next_non_space_is(text_, end, '(')) {
      upper += '(';
    }
    words_.push_back(StatementWord{std::move(upper), depth_});
    pos_ = end;
  }

  // The refusals that depend on the whole statement, then its verdict and record.
  std::optional<AppError> finish(std::size_t end) {
    if (!open_) return std::nullopt;
    open_ = false;
    const bool custom = delimiter_ != ";";
    const std::string first = words_.empty() ? std::string() : words_.front().text;
    if (first == "SET") {
      const bool names = words_.size() > 1 && (words_[1].text == "CHARACTER" || words_[1].text == "CHARSET" ||
                                               words_[1].text == "NAMES");
      const bool character_set = std::any_of(words_.begin(), words_.end(), [](const StatementWord& w) {
        return (w.text.size() > 13 && w.text.starts_with("CHARACTER_SET_")) || w.text == "COLLATION_CONNECTION";
      });
      if (names || character_set) return invalid_scope(kConnectionSettings);
    }
    if (first == "RESET" || first == "DELIMITER") return invalid_scope(kConnectionSettings);
    if (first == "BEGIN" && holds(words_, "NOT") && holds(words_, "ATOMIC") && !custom) {
      return invalid_scope(kWrapStoredProgram);
    }
    if (first == "CREATE" && !custom && holds(words_, "BEGIN") &&
        (holds(words_, "PROCEDURE") || holds(words_, "FUNCTION") || holds(words_, "TRIGGER") || holds(words_, "EVENT"))) {
      return invalid_scope(kWrapStoredProgram);
    }
    const std::string_view sql = text_.substr(start_, end - start_);
    records_.push_back(
        scan::make_split_statement(text_, offsets_, start_, start_, end, classify_mysql_statement(words_, sql)));
    words_.clear();
    return std::nullopt;
  }

  std::string_view text_;
  Modes modes_;
  scan::Utf16Counter offsets_{text_};
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  bool open_ = false;
  std::size_t start_ = 0;
  std::vector<StatementWord> words_;
  std::string delimiter_ = ";";
  std::vector<SplitStatement> records_;
};

}  // namespace

Expected<std::vector<SplitStatement>, AppError> split_mysql_statements(std::string_view text, std::string_view sql_mode) {
  const Modes modes = read_modes(sql_mode);
  if (modes.other_dialect) return Unexpected(choose_complete_statement());
  return MysqlSplitter(text, modes).run();
}

}  // namespace ondrel::sql_text
