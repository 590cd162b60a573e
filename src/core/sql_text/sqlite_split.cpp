#include "core/sql_text/sqlite_split.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "core/sql_text/keyword_risk.hpp"
#include "core/sql_text/split_errors.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

constexpr std::string_view kRead = "Read statement; SQLite also enforces the connection lock.";

using Tokens = std::span<const StatementWord>;

using scan::is_one_of;

bool has_sqlite_write_keyword(Tokens tokens) { return scan::any_word(tokens, {"REPLACE", "INSERT", "UPDATE", "DELETE"}); }

bool continues_word(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '$' || c == '_' || c >= 0x80;
}

bool is_complete(std::string candidate) { return sqlite3_complete(candidate.c_str()) == 1; }

// Reads its target unless it names a setting whose read form takes no value.
bool pragma_reads(Tokens tokens, std::string_view sql) {
  std::vector<std::string_view> top;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i].depth == 0) top.push_back(tokens[i].text);
  }
  if (top.empty() || top.size() > 2) return false;
  const std::string_view name = top.back();
  if (is_one_of(name, {"TABLE_LIST", "TABLE_INFO", "TABLE_XINFO", "INDEX_LIST", "INDEX_INFO", "INDEX_XINFO",
                       "QUICK_CHECK", "INTEGRITY_CHECK", "FOREIGN_KEY_LIST", "FOREIGN_KEY_CHECK"})) {
    return true;
  }
  if (is_one_of(name, {"ENCODING", "PAGE_SIZE", "PAGE_COUNT", "USER_VERSION", "DATA_VERSION", "FOREIGN_KEYS",
                       "DATABASE_LIST", "SCHEMA_VERSION", "FREELIST_COUNT", "COMPILE_OPTIONS", "DEFER_FOREIGN_KEYS"})) {
    return sql.find_first_of("=(") == std::string_view::npos;
  }
  return false;
}

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }
StatementVerdict read() { return {StatementSafety::ReadOnly, std::string(kRead)}; }
StatementVerdict mutation() { return {StatementSafety::Mutation, "Data mutation detected."}; }

class SqliteSplitter {
 public:
  explicit SqliteSplitter(std::string_view text) : text_(text) {}

  Expected<std::vector<SplitStatement>, AppError> run() {
    while (pos_ < text_.size()) {
      if (std::optional<AppError> error = step()) return Unexpected(std::move(*error));
    }
    if (pending_) {
      std::string candidate(text_.substr(start_));
      candidate += "\n;";
      if (!is_complete(std::move(candidate))) return Unexpected(choose_complete_statement());
      classify(text_.size());
    }
    if (records_.empty()) return Unexpected(choose_complete_statement());
    return std::move(records_);
  }

 private:
  unsigned char at(std::size_t i) const { return scan::byte_at(text_, i); }

  std::optional<AppError> step() {
    const unsigned char c = at(pos_);
    if (const std::optional<scan::RunEnd> skipped = scan::space_or_comment_end(text_, pos_, false)) {
      if (!skipped->closed) return choose_complete_statement();
      pos_ = skipped->end;
      return std::nullopt;
    }
    if (c == ';') {
      ++pos_;
      if (pending_ && is_complete(std::string(text_.substr(start_, pos_ - start_)))) classify(pos_);
      return std::nullopt;
    }
    if (!pending_) {
      pending_ = true;
      start_ = pos_;
    }
    if (c == '"' || c == '\'' || c == '`' || c == '[') {
      const scan::RunEnd run = scan::quoted_run_end(text_, pos_, c == '[' ? ']' : c, c != '[', false);
      if (!run.closed) return choose_complete_statement();
      pos_ = run.end;
      return std::nullopt;
    }
    if (scan::is_ascii_letter(c) || c == '_') {
      word();
      return std::nullopt;
    }
    if (c == '=') {
      tokens_.push_back(StatementWord{"=", depth_});
    } else if (c == '(') {
      ++depth_;
    } else if (c == ')' && depth_ > 0) {
      --depth_;
    }
    ++pos_;
    return std::nullopt;
  }

  void word() {
    std::size_t end = pos_ + 1;
    while (end < text_.size() && continues_word(at(end))) ++end;
    std::string upper = ascii::to_upper(text_.substr(pos_, end - pos_));
    // replace(...) inside a query is the string function (a comment before "(" leaves it a keyword).
    if (upper == "REPLACE" && !tokens_.empty() && is_one_of(tokens_.front().text, {"WITH", "SELECT", "VALUES"}) &&
        scan::next_non_space_is(text_, end, '(')) {
      upper = "REPLACE(";
    }
    tokens_.push_back(StatementWord{std::move(upper), depth_});
    pos_ = end;
  }

  void classify(std::size_t end) {
    const std::string_view sql = text_.substr(start_, end - start_);
    records_.push_back(scan::make_split_statement(text_, offsets_, start_, start_, end, classify_sqlite_statement(tokens_, sql)));
    tokens_.clear();
    pending_ = false;
    depth_ = 0;
  }

  std::string_view text_;
  scan::Utf16Counter offsets_{text_};
  std::size_t pos_ = 0;
  bool pending_ = false;
  std::size_t start_ = 0;
  std::uint32_t depth_ = 0;
  std::vector<StatementWord> tokens_;
  std::vector<SplitStatement> records_;
};

}  // namespace

StatementVerdict classify_sqlite_statement(std::span<const StatementWord> tokens, std::string_view sql) {
  if (std::optional<StatementVerdict> verdict = classify_statement_risk(tokens, SqlDialect::Sqlite)) return *verdict;
  const std::string_view first = tokens.empty() ? std::string_view() : std::string_view(tokens.front().text);
  if (is_one_of(first, {"BEGIN", "END", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"})) {
    return high("Starts or ends a transaction by hand.");
  }
  if (is_one_of(first, {"WITH", "SELECT", "VALUES"})) {
    return has_sqlite_write_keyword(tokens) ? high("This WITH query changes data.") : read();
  }
  if (first == "EXPLAIN") return read();
  if (first == "INSERT" || first == "REPLACE") return mutation();
  if (first == "UPDATE") {
    return next_where_keyword(tokens) ? mutation() : high("No WHERE clause, so this changes every row in the table.");
  }
  if (first == "DELETE") {
    return next_where_keyword(tokens) ? mutation() : high("No WHERE clause, so this deletes every row in the table.");
  }
  if (first == "ATTACH" || first == "DETACH") return high("Opens or closes another database file on this connection.");
  if (first == "VACUUM") return high("Rewrites the whole database file.");
  if (first == "REINDEX" || first == "ANALYZE") return high("Rebuilds indexes or query statistics.");
  if (first == "PRAGMA") return pragma_reads(tokens, sql) ? read() : high("Changes a database setting.");
  return high("Ondrel could not prove this statement is safe to run without review.");
}

Expected<std::vector<SplitStatement>, AppError> split_sqlite_statements(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Unexpected(nul_character_refusal());
  return SqliteSplitter(text).run();
}

}  // namespace ondrel::sql_text
