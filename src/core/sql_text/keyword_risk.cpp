#include "core/sql_text/keyword_risk.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/ascii.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using Words = std::span<const StatementWord>;

constexpr std::string_view kUnproven = "Ondrel could not prove this statement only adds new objects.";
constexpr std::string_view kNewObject = "Creates a new object; nothing that exists changes.";
constexpr std::string_view kIndexBlocksWritesPostgres =
    "Blocks writes to the table until the index is built. CREATE INDEX CONCURRENTLY does not.";
constexpr std::string_view kIndexBlocksWritesSqlServer =
    "Blocks writes to the table until the index is built. WITH (ONLINE = ON) does not, on editions that support it.";

// Words that can make a CREATE change what already exists (a CREATE TABLE ... AS SELECT ... FOR
// UPDATE, an INSERT inside a rule body, a MySQL := assignment).
constexpr std::array<std::string_view, 15> kMutationKeywords = {
    "INSERT", "UPDATE", "DELETE", "REPLACE", "DROP", "TRUNCATE", "ALTER", "GRANT",
    "REVOKE", "CREATE", "OUTFILE", "DUMPFILE", "FOR", "LOCK", "SIDE_EFFECT"};

using scan::is_one_of;

bool holds(Words words, std::string_view word) { return scan::any_word(words, {word}); }

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }
StatementVerdict mutation(std::string_view reason) { return {StatementSafety::Mutation, std::string(reason)}; }

StatementVerdict classify_drop(Words after, SqlDialect dialect) {
  std::string_view object;
  for (const StatementWord& w : after) {
    if (!is_one_of(w.text, {"FOREIGN", "MATERIALIZED", "TEMPORARY"})) {
      object = w.text;
      break;
    }
  }
  const bool cascade = dialect == SqlDialect::Postgres && holds(after, "CASCADE");
  std::string reason;
  if (object == "TABLE") {
    reason = "Removes the table and every row in it.";
  } else if (object == "INDEX") {
    reason = "Removes the index; queries that use it may slow down.";
  } else if (object == "VIEW") {
    reason = "Removes the view; queries that use it stop working.";
  } else if (object == "TRIGGER") {
    reason = "Removes the trigger, so later writes stop running it.";
  } else if (object == "DATABASE") {
    reason = "Removes the database and everything in it.";
  } else if (object == "ROLE" || object == "USER" || object == "GROUP") {
    reason = "Removes a user or role.";
  } else if (object == "SCHEMA") {
    reason = cascade || dialect == SqlDialect::MySql ? "Removes the schema and everything in it." : "Removes the schema.";
  } else {
    reason = "Removes a database object.";
  }
  if (cascade && object != "SCHEMA") reason += " CASCADE also removes everything that depends on it.";
  return high(reason);
}

StatementVerdict classify_alter_table(Words after) {
  if (holds(after, "DROP")) return high("Removes part of the table, such as a column and the data in it.");
  if (holds(after, "RENAME")) return high("Renames part of the table; queries that use the old name stop working.");
  if (holds(after, "TYPE") || holds(after, "MODIFY") || holds(after, "CHANGE")) {
    return high("Changes a column's definition, which can rewrite the table and fail on existing rows.");
  }
  return high("Changes the table's structure and locks it while it runs.");
}

StatementVerdict classify_alter(Words after) {
  for (const StatementWord& w : after) {
    if (w.text == "FOREIGN" || w.text == "MATERIALIZED") continue;
    if (is_one_of(w.text, {"ROLE", "USER", "GROUP"})) return high("Changes a user's or role's access.");
    if (w.text == "SYSTEM") return high("Changes the server's configuration.");
    if (w.text == "TABLE") return classify_alter_table(after);
    if (is_one_of(w.text, {"VIEW", "TYPE", "INDEX", "EVENT", "SCHEMA", "DOMAIN", "TRIGGER", "DATABASE", "SEQUENCE",
                           "FUNCTION", "PROCEDURE"})) {
      return high("Changes an existing " + ascii::to_lower(w.text) + ".");
    }
    break;
  }
  return high("Changes an existing database object.");
}

// Proven to only add an object unless a mutation keyword follows CREATE; the DELETE of ON DELETE,
// the UPDATE of ON UPDATE and the DROP of ON COMMIT DROP are clauses, not actions.
StatementVerdict new_object_test(Words after) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::string& word = after[i].text;
    if (std::find(kMutationKeywords.begin(), kMutationKeywords.end(), word) == kMutationKeywords.end()) continue;
    if (i == 0 || !is_one_of(after[i - 1].text, {"ON", "COMMIT", "CONFLICT"})) return high(kUnproven);
  }
  return mutation(kNewObject);
}

StatementVerdict classify_create(Words after, SqlDialect dialect) {
  if (after.size() >= 2 && after[0].text == "OR" && after[1].text == "REPLACE") {
    return high("OR REPLACE overwrites the existing definition, and everything that uses it sees the new one.");
  }
  if (after.size() >= 2 && after[0].text == "OR" && after[1].text == "ALTER") {
    return high("OR ALTER overwrites the existing definition, and everything that uses it sees the new one.");
  }
  std::size_t at = 0;
  while (at < after.size() && is_one_of(after[at].text, {"TEMP", "LOCAL", "GLOBAL", "UNIQUE", "SPATIAL", "UNLOGGED",
                                                          "FULLTEXT", "TEMPORARY", "RECURSIVE", "MATERIALIZED"})) {
    ++at;
  }
  if (at == after.size()) return high(kUnproven);
  const std::string_view object = after[at].text;
  const std::string_view next = at + 1 < after.size() ? std::string_view(after[at + 1].text) : std::string_view();

  if (is_one_of(object, {"RULE", "EVENT", "TRIGGER"})) {
    return high("Runs automatically on later changes, so it changes what those writes do.");
  }
  if (is_one_of(object, {"ROLE", "USER", "GROUP"})) return high("Changes who can read or change data.");
  if (object == "POLICY") return high("Changes which rows each role can see or change.");
  if (is_one_of(object, {"PROC", "PROCEDURE", "FUNCTION"})) {
    return dialect == SqlDialect::SqlServer ? mutation(kNewObject) : high(kUnproven);
  }
  if (object == "INDEX") {
    if (dialect == SqlDialect::Postgres && next != "CONCURRENTLY") return high(kIndexBlocksWritesPostgres);
    if (dialect == SqlDialect::SqlServer && !holds(after, "ONLINE")) return high(kIndexBlocksWritesSqlServer);
    return new_object_test(after);
  }
  if (is_one_of(object, {"CLUSTERED", "NONCLUSTERED", "COLUMNSTORE"})) {
    if (dialect != SqlDialect::SqlServer) return high(kUnproven);
    return holds(after, "ONLINE") ? mutation(kNewObject) : high(kIndexBlocksWritesSqlServer);
  }
  if (object == "TABLE") {
    if (dialect == SqlDialect::Postgres && declares_attached_table(after)) {
      return high("Attaches the new table to an existing one, so queries on that table change.");
    }
    return new_object_test(after);
  }
  if (is_one_of(object, {"VIEW", "TYPE", "SCHEMA", "DOMAIN", "DATABASE", "SEQUENCE"})) return new_object_test(after);
  return high(kUnproven);
}

}  // namespace

std::optional<StatementVerdict> classify_statement_risk(std::span<const StatementWord> words, SqlDialect dialect) {
  if (words.empty()) return std::nullopt;
  const std::string& first = words.front().text;
  const Words after = words.subspan(1);
  if (first == "DROP") return classify_drop(after, dialect);
  if (first == "ALTER") return classify_alter(after);
  if (first == "GRANT" || first == "REVOKE") return high("Changes who can read or change data.");
  if (first == "RENAME") return high("Renames a table; queries that use the old name stop working.");
  if (first == "COMMENT") {
    if (dialect != SqlDialect::Postgres) return std::nullopt;
    return mutation("Changes an object's comment.");
  }
  if (first == "TRUNCATE") {
    if (dialect == SqlDialect::Postgres && holds(after, "CASCADE")) {
      return high("Deletes every row in the table. CASCADE also empties the tables that reference it.");
    }
    return high("Deletes every row in the table.");
  }
  if (first == "CREATE") return classify_create(after, dialect);
  return std::nullopt;
}

bool declares_attached_table(std::span<const StatementWord> words) noexcept {
  if (holds(words, "INHERITS")) return true;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].text == "PARTITION" && words[i + 1].text == "OF") return true;
  }
  return false;
}

bool next_where_keyword(std::span<const StatementWord> words) noexcept {
  return std::any_of(words.begin(), words.end(),
                     [](const StatementWord& w) { return w.depth == 0 && w.text == "WHERE"; });
}

}  // namespace ondrel::sql_text
