#include "core/sql_text/tsql_classify.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/sql_text/keyword_risk.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using Words = std::span<const StatementWord>;

constexpr std::string_view kCouldNotProve = "Ondrel could not prove this statement is safe to run without review.";
constexpr std::string_view kManualTransaction = "Starts or ends a transaction by hand.";
constexpr std::string_view kSessionSetting = "Changes a session setting for this connection.";
constexpr std::string_view kDataMutation = "Data mutation detected.";

using scan::any_word;
using scan::is_one_of;

template <class List>
bool any_of_list(Words words, const List& list) {
  return std::any_of(words.begin(), words.end(),
                     [&](const StatementWord& w) { return std::find(list.begin(), list.end(), w.text) != list.end(); });
}

bool holds(Words words, std::string_view word) { return any_word(words, {word}); }

constexpr std::array<std::string_view, 12> kWriteWords = {
    "INSERT", "UPDATE", "DELETE", "MERGE", "TRUNCATE", "DROP", "CREATE", "ALTER", "GRANT", "REVOKE", "DENY", "RENAME"};

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }
StatementVerdict mutation(std::string_view reason) { return {StatementSafety::Mutation, std::string(reason)}; }

// Steps shared by every statement that passes its first word: writes, session settings, lock
// hints, SELECT INTO, logged errors and sequences.
StatementVerdict classify_passing(Words words) {
  if (any_of_list(words, kWriteWords)) return high("This WITH query changes data.");
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].text != "SET") continue;
    if (i + 1 == words.size() || !words[i + 1].text.starts_with('@')) return high(kSessionSetting);
  }
  if (any_word(words, {"UPDLOCK", "XLOCK", "HOLDLOCK", "TABLOCK", "TABLOCKX", "PAGLOCK", "SERIALIZABLE"})) {
    return high("Locks the rows it reads until the transaction ends.");
  }
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].text == "INTO" && !words[i + 1].text.starts_with('@')) {
      return mutation("SELECT … INTO creates a table from the query.");
    }
  }
  if (holds(words, "RAISERROR") && holds(words, "WITH") && holds(words, "LOG")) {
    return high("RAISERROR … WITH LOG writes to the server's error log.");
  }
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].text == "NEXT" && words[i + 1].text == "VALUE") {
      return mutation("NEXT VALUE FOR takes a value from a sequence.");
    }
  }
  return {StatementSafety::ReadOnly, "Read statement; on a locked connection it also runs in a transaction that is rolled back."};
}

// INSERT, UPDATE or DELETE. Any further write word after the first (a DELETE inside an UPDATE's
// subquery, an identifier spelt like one) leaves the statement unproven.
StatementVerdict classify_change(Words words) {
  const std::string& first = words.front().text;
  if (any_of_list(words.subspan(1), kWriteWords)) return high(kCouldNotProve);
  if (first == "INSERT" || next_where_keyword(words)) return mutation(kDataMutation);
  if (first == "UPDATE") return high("No WHERE clause, so this changes every row in the table.");
  return high("No WHERE clause, so this deletes every row in the table.");
}

}  // namespace

StatementVerdict classify_tsql_statement(std::span<const StatementWord> words) {
  if (std::optional<StatementVerdict> verdict = classify_statement_risk(words, SqlDialect::SqlServer)) return *verdict;
  if (words.empty()) return high(kCouldNotProve);
  if (any_word(words, {"EXEC", "EXECUTE", "OPENROWSET", "OPENQUERY", "OPENDATASOURCE", "DBCC", "BACKUP", "RESTORE",
                           "KILL", "SHUTDOWN", "RECONFIGURE", "BULK", "CHECKPOINT"})) {
    return high("Runs a procedure, dynamic SQL or a server command whose effects Ondrel cannot check.");
  }
  if (any_word(words, {"COMMIT", "ROLLBACK", "SAVE", "TRAN"})) return high(kManualTransaction);

  const std::string& first = words.front().text;
  const std::string_view second = words.size() > 1 ? std::string_view(words[1].text) : std::string_view();
  if (first == "SET") {
    if (!second.starts_with('@')) return high(kSessionSetting);
    return classify_passing(words);
  }
  if (first == "BEGIN") {
    if (second == "TRANSACTION" || second == "DISTRIBUTED") return high(kManualTransaction);
    return classify_passing(words);
  }
  if (first == "INSERT" || first == "UPDATE" || first == "DELETE") return classify_change(words);
  if (first == "MERGE") {
    if (any_word(words, {"TRUNCATE", "DROP", "CREATE", "ALTER", "GRANT", "REVOKE", "DENY", "RENAME"})) {
      return high(kCouldNotProve);
    }
    return mutation(kDataMutation);
  }
  if (is_one_of(first, {"IF", "USE", "WITH", "OPEN", "WHILE", "BEGIN", "PRINT", "THROW", "FETCH", "CLOSE", "SELECT",
                        "RETURN", "VALUES", "DECLARE", "WAITFOR", "RAISERROR", "DEALLOCATE"})) {
    return classify_passing(words);
  }
  return high(kCouldNotProve);
}

}  // namespace ondrel::sql_text
