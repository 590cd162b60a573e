#include "core/sql_text/mysql_classify.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "core/sql_text/keyword_risk.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using Words = std::span<const StatementWord>;

constexpr std::string_view kNotRecognised = "Not a statement Ondrel recognises; the server checks it.";

// Statements that can change something, so that an unlisted first word with one of these inside
// is not waved through as unknown.
constexpr std::array<std::string_view, 59> kFallbackKeywords = {
    "ALTER",    "ANALYZE",   "BACKUP",  "BEGIN",     "BINLOG",    "CACHE",    "CALL",     "CHANGE",   "CHECK",
    "CHECKSUM", "CLONE",     "COMMIT",  "CREATE",    "DEALLOCATE", "DECLARE", "DELETE",   "DO",       "DROP",
    "EXECUTE",  "FLUSH",     "GET",     "GRANT",     "HANDLER",   "IF",       "IMPORT",   "INSERT",   "INSTALL",
    "ITERATE",  "KILL",      "LEAVE",   "LOAD",      "LOCK",      "LOOP",     "OPTIMIZE", "PREPARE",  "PURGE",
    "RELEASE",  "RENAME",    "REPAIR",  "REPEAT",    "REPLACE",   "RESET",    "RESIGNAL", "RESTART",  "REVOKE",
    "ROLLBACK", "SAVEPOINT", "SET",     "SHUTDOWN",  "SIGNAL",    "START",    "STOP",     "TRUNCATE", "UNINSTALL",
    "UNLOCK",   "UPDATE",    "USE",     "WHILE",     "XA"};

using scan::any_word;
using scan::is_one_of;

bool followed_by(Words words, std::string_view word, std::initializer_list<std::string_view> next) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].text == word && is_one_of(words[i + 1].text, next)) return true;
  }
  return false;
}

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }

std::optional<std::string_view> side_effect_function(Words words) {
  if (any_word(words, {"GET_LOCK"})) return "GET_LOCK takes a named lock that this session holds after the statement ends.";
  if (any_word(words, {"NEXTVAL", "SETVAL"}) || followed_by(words, "VALUE", {"FOR"})) {
    return "Moves a sequence, which no rollback undoes.";
  }
  return std::nullopt;
}

StatementVerdict classify_read(Words words, bool for_lock, std::optional<std::string_view> side_effect) {
  if (any_word(words, {"ANALYZE", "ANALYSE"})) return high("EXPLAIN ANALYZE runs the statement to measure it.");
  // The UPDATE of FOR UPDATE is a row lock, answered by the next rule.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!is_one_of(words[i].text, {"INSERT", "UPDATE", "DELETE", "REPLACE"})) continue;
    if (words[i].text == "UPDATE" && i > 0 && words[i - 1].text == "FOR") continue;
    return high("This WITH query changes data.");
  }
  if (for_lock || any_word(words, {"INTO", "OUTFILE", "DUMPFILE", "LOCK", "SIDE_EFFECT"})) {
    return high("Writes to a file or variable, or locks the rows it reads.");
  }
  if (side_effect) return high(*side_effect);
  return {StatementSafety::ReadOnly, "Read statement; the server also enforces the connection lock."};
}

StatementVerdict classify_set(Words words, std::string_view sql, bool for_lock,
                              std::optional<std::string_view> side_effect) {
  constexpr std::string_view kSessionSetting = "Changes a session setting for this connection.";
  if (is_user_variable_assignment(sql) && !for_lock && !any_word(words, {"INSERT", "UPDATE", "DELETE", "REPLACE"})) {
    if (side_effect) return high(*side_effect);
    if (!any_word(words, {"INTO", "OUTFILE", "DUMPFILE", "LOCK"})) {
      return {StatementSafety::ReadOnly, "Sets a user variable for this session only."};
    }
    return high(kSessionSetting);
  }
  return high(side_effect ? *side_effect : kSessionSetting);
}

}  // namespace

bool is_user_variable_assignment(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && utf8::is_white_space(utf8::scalar_at(sql, i))) i += utf8::scalar_length_at(sql, i);
  if (!scan::has_at_ascii_ci(sql, i, "SET")) return false;
  i += 3;
  std::vector<std::string_view> items;
  std::size_t item_start = i;
  std::size_t depth = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = scan::quoted_run_end(sql, i, static_cast<unsigned char>(c), false, true).end;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(sql.substr(item_start, i - item_start));
      item_start = i + 1;
    }
    ++i;
  }
  items.push_back(sql.substr(item_start));
  return std::all_of(items.begin(), items.end(), [](std::string_view item) {
    std::size_t at = 0;
    while (at < item.size() && utf8::is_white_space(utf8::scalar_at(item, at))) at += utf8::scalar_length_at(item, at);
    item = item.substr(at);
    return item.starts_with('@') && !item.starts_with("@@") && item.find('=') != std::string_view::npos;
  });
}

StatementVerdict classify_mysql_statement(std::span<const StatementWord> words, std::string_view sql) {
  if (std::optional<StatementVerdict> verdict = classify_statement_risk(words, SqlDialect::MySql)) return *verdict;
  if (words.empty()) return {StatementSafety::ReadOnly, std::string(kNotRecognised)};
  const bool for_lock = followed_by(words, "FOR", {"UPDATE", "SHARE"});
  const std::optional<std::string_view> side_effect = side_effect_function(words);
  const std::string& first = words.front().text;

  if (is_one_of(first, {"WITH", "SHOW", "DESC", "HELP", "TABLE", "SELECT", "VALUES", "EXPLAIN", "DESCRIBE"})) {
    return classify_read(words, for_lock, side_effect);
  }
  if (first == "INSERT" || first == "REPLACE") return {StatementSafety::Mutation, "Data mutation detected."};
  if (first == "UPDATE" || first == "DELETE") {
    if (next_where_keyword(words)) return {StatementSafety::Mutation, "Data mutation detected."};
    return high(first == "UPDATE" ? "No WHERE clause, so this changes every row in the table."
                                  : "No WHERE clause, so this deletes every row in the table.");
  }
  if (first == "SET") return classify_set(words, sql, for_lock, side_effect);
  if (first == "CALL") return high("Runs a stored procedure whose effects Ondrel cannot check.");
  if (is_one_of(first, {"PREPARE", "EXECUTE", "DEALLOCATE"})) return high("Runs dynamic SQL that Ondrel cannot check.");
  if (first == "LOCK" || first == "UNLOCK") return high("Locks or unlocks tables for this session.");
  if (is_one_of(first, {"BEGIN", "START", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "XA"})) {
    return high("Starts or ends a transaction by hand.");
  }
  const bool keyword = std::any_of(words.begin(), words.end(), [](const StatementWord& w) {
    return std::find(kFallbackKeywords.begin(), kFallbackKeywords.end(), w.text) != kFallbackKeywords.end();
  });
  if (keyword) return high("Ondrel could not prove this statement is safe to run without review.");
  return {StatementSafety::ReadOnly, std::string(kNotRecognised)};
}

}  // namespace ondrel::sql_text
