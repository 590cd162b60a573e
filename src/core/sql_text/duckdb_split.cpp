#include "core/sql_text/duckdb_split.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/keyword_risk.hpp"
#include "core/sql_text/split_errors.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

constexpr char kReadsDifferently[] =
    "DuckDB reads more statements in this SQL than Ondrel does (a comment that ends at a carriage return, or a quote "
    "Ondrel reads differently), so Ondrel can't check what it would run. End each statement with a semicolon on its "
    "own line and run again.";
constexpr std::string_view kExtension =
    "Ondrel does not install or load DuckDB extensions. Parquet, CSV and JSON reading is built in.";
constexpr std::string_view kTransaction =
    "Each DuckDB statement commits on its own in Ondrel, so BEGIN, COMMIT and ROLLBACK are not available.";
constexpr std::string_view kSettings = "Ondrel keeps DuckDB's extension and file access settings fixed.";
constexpr std::string_view kCouldNotProve = "Ondrel could not prove this statement is safe to run without review.";
constexpr std::string_view kRead = "Read statement.";

using Words = std::span<const StatementWord>;

using scan::any_word;
using scan::is_one_of;

bool starts_word(unsigned char c) { return scan::is_ascii_letter(c) || c == '_' || c >= 0x80; }
bool continues_word(unsigned char c) { return starts_word(c) || scan::is_ascii_digit(c) || c == '$'; }

// A dollar-quoted string at `at`: the position after it (its closing delimiter, or the end of the
// text), or none when no valid "$tag$" opens there.
std::optional<std::size_t> scan_duckdb_dollar_quote(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && text[i] != '$') {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool valid = scan::is_ascii_letter(c) || c == '_' || c >= 0x80 || (i > at + 1 && scan::is_ascii_digit(c));
    if (!valid) return std::nullopt;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  const std::string_view delimiter = text.substr(at, i + 1 - at);
  const std::size_t close = text.find(delimiter, i + 1);
  return close == std::string_view::npos ? text.size() : close + delimiter.size();
}

class DuckdbScanner {
 public:
  explicit DuckdbScanner(std::string_view text) : text_(text) {}

  std::vector<SplitStatement> run() {
    while (pos_ < text_.size()) step();
    close(last_end_);
    return std::move(records_);
  }

 private:
  unsigned char at(std::size_t i) const { return scan::byte_at(text_, i); }

  void step() {
    const unsigned char c = at(pos_);
    if (scan::is_space(c)) {
      ++pos_;
      return;
    }
    if (c == '-' && at(pos_ + 1) == '-' && pos_ + 1 < text_.size()) {
      pos_ += 2;
      while (pos_ < text_.size() && at(pos_) != '\n' && at(pos_) != '\r') ++pos_;
      return;
    }
    if (c == '/' && at(pos_ + 1) == '*' && pos_ + 1 < text_.size()) {
      pos_ = scan::block_comment_end(text_, pos_, true).end;
      return;
    }
    if (c == ';' && depth_ == 0) {
      ++pos_;
      close(last_end_);
      return;
    }
    if (!open_) {
      open_ = true;
      start_ = pos_;
    }
    std::size_t end = pos_ + 1;
    if (c == '$') {
      if (const std::optional<std::size_t> quoted = scan_duckdb_dollar_quote(text_, pos_)) end = *quoted;
    } else if (c == '\'') {
      end = scan::quoted_run_end(text_, pos_, '\'', true, false).end;
    } else if ((c == 'E' || c == 'e') && at(pos_ + 1) == '\'' && pos_ + 1 < text_.size()) {
      end = scan::quoted_run_end(text_, pos_ + 1, '\'', true, true).end;
    } else if (c == '"' || c == '`') {
      end = scan::quoted_run_end(text_, pos_, c, true, false).end;
    } else if (starts_word(c)) {
      while (end < text_.size() && continues_word(at(end))) ++end;
      words_.push_back(StatementWord{ascii::to_upper(text_.substr(pos_, end - pos_)), depth_});
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth_;
    } else if ((c == ')' || c == ']' || c == '}') && depth_ > 0) {
      --depth_;
    } else {
      end = pos_ + utf8::scalar_length_at(text_, pos_);
    }
    pos_ = end;
    last_end_ = end;
  }

  void close(std::size_t end) {
    if (!open_) return;
    open_ = false;
    const std::string_view sql = text_.substr(start_, end - start_);
    records_.push_back(scan::make_split_statement(text_, offsets_, start_, start_, end, classify(words_, sql)));
    words_.clear();
  }

  static StatementVerdict classify(Words words, std::string_view sql);

  std::string_view text_;
  scan::Utf16Counter offsets_{text_};
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  bool open_ = false;
  std::size_t start_ = 0;
  std::size_t last_end_ = 0;
  std::vector<StatementWord> words_;
  std::vector<SplitStatement> records_;
};

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }

std::optional<std::string_view> refusal_class(std::vector<std::string> words, std::string_view sql) {
  while (!words.empty() && (words.front() == "EXPLAIN" || words.front() == "PREPARE")) {
    if (words.front() == "EXPLAIN") {
      if (std::find(words.begin(), words.end(), "LOAD") != words.end() ||
          std::find(words.begin(), words.end(), "INSTALL") != words.end()) {
        return kExtension;
      }
      std::size_t drop = 1;
      while (drop < words.size() && is_one_of(words[drop], {"ANALYZE", "ANALYSE", "VERBOSE"})) ++drop;
      words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(drop));
      continue;
    }
    const auto as = std::find(words.begin() + 1, words.end(), "AS");
    if (as == words.end()) break;
    words.erase(words.begin(), as + 1);
  }
  const auto holds = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  if (holds("EXTENSION") && holds("REPOSITORY")) return kExtension;
  if (words.empty()) return std::nullopt;
  const std::string& first = words.front();
  const std::string_view second = words.size() > 1 ? std::string_view(words[1]) : std::string_view();
  if (first == "LOAD" || first == "INSTALL") return kExtension;
  if (is_one_of(first, {"BEGIN", "END", "COMMIT", "ROLLBACK", "ABORT"}) || (first == "START" && second == "TRANSACTION")) {
    return kTransaction;
  }
  if ((first == "FORCE" && second == "INSTALL") || (first == "UPDATE" && second == "EXTENSIONS")) return kExtension;
  if (is_one_of(first, {"SET", "RESET", "PRAGMA"})) {
    const std::string upper = ascii::to_upper(sql);
    for (const std::string_view setting : {"EXTENSION", "EXTERNAL_ACCESS", "LOCK_CONFIGURATION", "ALLOWED_"}) {
      if (upper.find(setting) != std::string::npos) return kSettings;
    }
  }
  return std::nullopt;
}

bool is_duckdb_read_pragma(Words words, std::string_view sql) {
  std::size_t count = 0;
  std::string_view name;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].depth != 0) continue;
    ++count;
    name = words[i].text;
  }
  return count == 1 && sql.find('=') == std::string_view::npos &&
         is_one_of(name, {"SHOW", "VERSION", "TABLE_INFO", "SHOW_TABLES", "STORAGE_INFO", "DATABASE_LIST",
                          "DATABASE_SIZE", "SHOW_DATABASES", "SHOW_TABLES_EXPANDED"});
}

StatementVerdict DuckdbScanner::classify(Words words, std::string_view sql) {
  // The refusal classes read the statement's words again, without depth.
  std::vector<std::string> plain;
  plain.reserve(words.size());
  for (const StatementWord& w : words) plain.push_back(w.text);
  if (const std::optional<std::string_view> refusal = refusal_class(std::move(plain), sql)) return high(*refusal);
  if (std::optional<StatementVerdict> verdict = classify_statement_risk(words, SqlDialect::Postgres)) return *verdict;

  const std::string_view first = words.empty() ? std::string_view() : std::string_view(words.front().text);
  const bool writes = any_word(words, {"MERGE", "INSERT", "UPDATE", "DELETE", "COPY"});
  const auto described = [&]() -> StatementVerdict {
    return writes ? high(kCouldNotProve) : StatementVerdict{StatementSafety::ReadOnly, std::string(kRead)};
  };
  if (is_one_of(first, {"SELECT", "WITH", "FROM", "VALUES"})) {
    return writes ? high("This WITH query changes data.") : StatementVerdict{StatementSafety::ReadOnly, std::string(kRead)};
  }
  if (is_one_of(first, {"DESC", "DESCRIBE", "SHOW", "SUMMARIZE", "TABLE", "PIVOT", "UNPIVOT"})) return described();
  if (first == "EXPLAIN") {
    if (any_word(words, {"ANALYZE", "ANALYSE"}) || !is_plain_duckdb_explain(sql)) {
      return high("EXPLAIN ANALYZE runs the statement to measure it.");
    }
    return described();
  }
  if (first == "PRAGMA") {
    return is_duckdb_read_pragma(words, sql) ? StatementVerdict{StatementSafety::ReadOnly, std::string(kRead)}
                                             : high("Changes a database setting.");
  }
  if (first == "SET" || first == "RESET") return high("Changes a database setting.");
  if (first == "INSERT") return {StatementSafety::Mutation, "Data mutation detected."};
  if (first == "UPDATE") {
    if (next_where_keyword(words)) return {StatementSafety::Mutation, "Data mutation detected."};
    return high("No WHERE clause, so this changes every row in the table.");
  }
  if (first == "DELETE") {
    if (next_where_keyword(words)) return {StatementSafety::Mutation, "Data mutation detected."};
    return high("No WHERE clause, so this deletes every row in the table.");
  }
  if (is_one_of(first, {"COPY", "EXPORT", "IMPORT"})) return high("Reads or writes files on this computer.");
  if (is_one_of(first, {"ATTACH", "DETACH", "USE"})) return high("Opens, closes or switches databases on this connection.");
  if (is_one_of(first, {"VACUUM", "ANALYZE", "CHECKPOINT", "FORCE"})) return high("Rewrites storage or query statistics.");
  if (first == "CALL") return high("Runs a function whose effects Ondrel cannot check.");
  return high(kCouldNotProve);
}

}  // namespace

bool is_plain_duckdb_explain(std::string_view sql) noexcept {
  if (!scan::has_at_ascii_ci(sql, 0, "EXPLAIN")) return false;
  std::size_t i = 7;
  while (i < sql.size() && utf8::is_white_space(utf8::scalar_at(sql, i))) i += utf8::scalar_length_at(sql, i);
  if (i >= sql.size()) return false;
  if (scan::is_ascii_letter(static_cast<unsigned char>(sql[i]))) return true;
  if (sql[i] != '(') return false;
  const std::size_t close = sql.find(')', i + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view options = sql.substr(i + 1, close - i - 1);
  std::size_t at = 0;
  while (at < options.size()) {
    const auto c = static_cast<unsigned char>(options[at]);
    if (scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '_') {
      const std::size_t start = at;
      while (at < options.size() && (scan::is_ascii_letter(static_cast<unsigned char>(options[at])) ||
                                     scan::is_ascii_digit(static_cast<unsigned char>(options[at])) || options[at] == '_')) {
        ++at;
      }
      const std::string_view word = options.substr(start, at - start);
      if (ascii::equals_ignoring_case(word, "ANALYZE") || ascii::equals_ignoring_case(word, "ANALYSE")) return false;
      continue;
    }
    if (c != ',' && !utf8::is_white_space(utf8::scalar_at(options, at))) return false;
    at += utf8::scalar_length_at(options, at);
  }
  return true;
}

Expected<std::vector<SplitStatement>, AppError> collect_duckdb_statements(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Unexpected(nul_character_refusal());
  return DuckdbScanner(text).run();
}

Expected<std::vector<SplitStatement>, AppError> split_duckdb_statements(std::string_view text) {
  ONDREL_ASSIGN_OR_RETURN(auto collected, collect_duckdb_statements(text));
  return Unexpected(collected.empty() ? choose_complete_statement() : invalid_scope(kReadsDifferently));
}

}  // namespace ondrel::sql_text
