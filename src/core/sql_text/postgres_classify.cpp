#include "core/sql_text/postgres_classify.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/keyword_risk.hpp"
#include "core/sql_text/postgres_scanner.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using postgres::Token;
using postgres::TokenKind;

constexpr std::array<std::string_view, 42> kServerActionFunctions = {
    "pg_terminate_backend", "pg_cancel_backend", "pg_reload_conf", "pg_rotate_logfile", "pg_switch_wal",
    "pg_create_restore_point", "pg_promote", "pg_wal_replay_pause", "pg_wal_replay_resume", "pg_backup_start",
    "pg_backup_stop", "pg_log_backend_memory_contexts", "pg_stat_reset", "pg_stat_reset_shared",
    "pg_stat_reset_single_table_counters", "pg_stat_reset_single_function_counters", "pg_stat_reset_slru",
    "pg_stat_reset_replication_slot", "pg_stat_reset_subscription_stats", "pg_stat_statements_reset",
    "pg_logical_emit_message", "pg_create_physical_replication_slot", "pg_create_logical_replication_slot",
    "pg_copy_physical_replication_slot", "pg_copy_logical_replication_slot", "pg_drop_replication_slot",
    "pg_replication_slot_advance", "pg_logical_slot_get_changes", "pg_logical_slot_get_binary_changes",
    "pg_replication_origin_create", "pg_replication_origin_drop", "pg_replication_origin_advance",
    "pg_replication_origin_session_setup", "pg_advisory_lock", "pg_advisory_lock_shared", "pg_try_advisory_lock",
    "pg_try_advisory_lock_shared", "pg_notify", "lo_export", "pg_file_write", "pg_file_rename", "pg_file_unlink"};

struct KeywordRow {
  std::string_view keyword;
  std::string_view reason;
};

// Leading keywords that decide alone; the shared keyword rules usually answer the first six first,
// with more precise texts, unless the scanner could not read the statement.
constexpr std::array<KeywordRow, 11> kKeywordTable = {{
    {"DROP", "Removes a database object."},
    {"TRUNCATE", "Deletes every row in the table."},
    {"ALTER", "Changes an existing database object."},
    {"CREATE", "Ondrel could not prove this statement only adds new objects."},
    {"GRANT", "Changes who can read or change data."},
    {"REVOKE", "Changes who can read or change data."},
    {"COPY", "COPY moves data between a table and a file or program on the server."},
    {"DO", "Runs procedural code whose effects Ondrel cannot check."},
    {"CALL", "Runs a procedure whose effects Ondrel cannot check."},
    {"VACUUM", "Rewrites table storage; VACUUM FULL locks the table while it runs."},
    {"EXPLAIN ANALYZE", "EXPLAIN ANALYZE runs the statement to measure it."},
}};

bool continues_keyword(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '_' || c == '$';
}

// `upper` begins with the keyword, and no letter, digit, "_" or "$" follows it.
bool starts_with_keyword(std::string_view upper, std::string_view keyword) {
  return upper.starts_with(keyword) && !continues_keyword(scan::byte_at(upper, keyword.size()));
}

struct DepthToken {
  std::string upper;
  TokenKind kind;
  std::uint32_t depth;
  std::size_t start;
  std::size_t end;
};

std::optional<std::vector<DepthToken>> tokens_with_depth(std::string_view sql) {
  auto scanned = postgres::scan_tokens(sql);
  if (!scanned) return std::nullopt;
  std::vector<DepthToken> out;
  out.reserve(scanned->size());
  std::uint32_t depth = 0;
  for (const Token& token : *scanned) {
    const std::string_view text = sql.substr(token.start, token.end - token.start);
    std::uint32_t at = depth;
    if (token.kind == TokenKind::SingleCharacter && text == "(") {
      ++depth;
    } else if (token.kind == TokenKind::SingleCharacter && text == ")") {
      if (depth > 0) --depth;
      at = depth;
    }
    out.push_back(DepthToken{ascii::to_upper(text), token.kind, at, token.start, token.end});
  }
  return out;
}

bool any_token(const std::vector<DepthToken>& tokens, std::initializer_list<std::string_view> words) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const DepthToken& t) {
    return std::find(words.begin(), words.end(), t.upper) != words.end();
  });
}

bool any_top_level(const std::vector<DepthToken>& tokens, std::string_view word) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const DepthToken& t) { return t.depth == 0 && t.upper == word; });
}

std::optional<std::string> server_action_call(std::string_view sql, const std::vector<DepthToken>& tokens) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Identifier) continue;
    if (tokens[i + 1].kind != TokenKind::SingleCharacter || tokens[i + 1].upper != "(") continue;
    const std::string_view text = sql.substr(tokens[i].start, tokens[i].end - tokens[i].start);
    std::string name;
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
      const std::string_view inner = text.substr(1, text.size() - 2);
      for (std::size_t j = 0; j < inner.size(); ++j) {
        name.push_back(inner[j]);
        if (inner[j] == '"' && j + 1 < inner.size() && inner[j + 1] == '"') ++j;
      }
    } else {
      name = ascii::to_lower(text);
    }
    const bool listed = std::find(kServerActionFunctions.begin(), kServerActionFunctions.end(), name) !=
                        kServerActionFunctions.end();
    if (listed || (name.size() > 5 && name.starts_with("dblink"))) return name;
  }
  return std::nullopt;
}

bool is_guarded_name(std::string_view name) {
  for (const std::string_view prefix : {"dblink", "http", "pg_file_", "pg_stat_reset", "pg_logical_emit",
                                        "pg_replication_origin", "pg_create_", "pg_backup_", "pg_wal_replay_",
                                        "lo_export", "lo_import"}) {
    if (name.starts_with(prefix)) return true;
  }
  for (const std::string_view exact :
       {"pg_cancel_backend", "pg_rotate_logfile", "pg_rotate_logfile_old", "pg_terminate_backend", "pg_reload_conf",
        "pg_promote", "pg_switch_wal", "pg_switch_xlog", "pg_start_backup", "pg_stop_backup",
        "pg_log_standby_snapshot", "pg_log_backend_memory_contexts"}) {
    if (name == exact) return true;
  }
  if (name.find("replication_slot") != std::string_view::npos) return true;
  return name.starts_with("pg_") && name.ends_with("_reset");
}

bool runs_sql_text(std::string_view name) {
  return name.ends_with("_to_xml") || name.ends_with("_to_xmlschema") || name.ends_with("_to_xml_and_xmlschema") ||
         name == "ts_rewrite" || name == "ts_stat";
}

std::vector<std::string> raw_words(std::string_view sql) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (!continues_keyword(c)) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < sql.size() && continues_keyword(static_cast<unsigned char>(sql[i]))) ++i;
    words.push_back(ascii::to_lower(sql.substr(start, i - start)));
  }
  return words;
}

// A top-level FOR UPDATE, FOR NO KEY UPDATE, FOR SHARE or FOR KEY SHARE.
bool locks_rows(const std::vector<DepthToken>& tokens) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].depth != 0 || tokens[i].upper != "FOR") continue;
    const std::string& next = tokens[i + 1].upper;
    if (next == "UPDATE" || next == "SHARE" || next == "NO" || next == "KEY") return true;
  }
  return false;
}

// Every name the guard counts holds one of these (case aside), and a name can only reach the parse
// tree as written in the text, quoted or not, unless it is spelt with Unicode escapes (U&"..."):
// a text without any of them needs no parse.
bool may_call_guarded_function(std::string_view sql) {
  for (std::size_t i = 0; i < sql.size(); ++i) {
    for (const std::string_view fragment : {"dblink", "http", "pg_", "lo_export", "lo_import", "replication_slot", "u&"}) {
      if (scan::has_at_ascii_ci(sql, i, fragment)) return true;
    }
  }
  return false;
}

StatementVerdict high(std::string_view reason) { return {StatementSafety::HighRisk, std::string(reason)}; }

}  // namespace

std::string_view trim_start_space_and_open_paren(std::string_view sql) noexcept {
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == '(' || utf8::is_white_space(utf8::scalar_at(sql, i)))) {
    i += utf8::scalar_length_at(sql, i);
  }
  return sql.substr(i);
}

std::optional<std::string> find_server_action_call(std::string_view sql) {
  const auto tokens = tokens_with_depth(sql);
  if (!tokens) return std::nullopt;
  return server_action_call(sql, *tokens);
}

std::optional<std::string> find_guarded_function_call(std::string_view sql) {
  if (!may_call_guarded_function(sql)) return std::nullopt;
  const auto names = postgres::called_function_names(sql);
  if (!names) return std::nullopt;
  std::vector<std::string> candidates = *names;
  if (std::any_of(names->begin(), names->end(), [](const std::string& n) { return runs_sql_text(n); })) {
    std::vector<std::string> words = raw_words(sql);
    candidates.insert(candidates.end(), words.begin(), words.end());
  }
  for (std::string& name : candidates) {
    if (is_guarded_name(name)) return std::move(name);
  }
  return std::nullopt;
}

StatementVerdict classify_postgres_statement(std::string_view sql) {
  const std::string upper = ascii::to_upper(trim_start_space_and_open_paren(sql));
  const auto tokens = tokens_with_depth(sql);

  std::vector<StatementWord> words;
  if (tokens) {
    for (const DepthToken& t : *tokens) {
      const bool word = t.kind == TokenKind::Keyword || t.kind == TokenKind::Identifier;
      if (word && !t.upper.starts_with('"')) words.push_back(StatementWord{t.upper, t.depth});
    }
  }
  if (std::optional<StatementVerdict> verdict = classify_statement_risk(words, SqlDialect::Postgres)) return *verdict;

  for (const KeywordRow& row : kKeywordTable) {
    if (starts_with_keyword(upper, row.keyword)) return high(row.reason);
  }
  const bool with = starts_with_keyword(upper, "WITH");
  const bool select = starts_with_keyword(upper, "SELECT");
  const bool explain = starts_with_keyword(upper, "EXPLAIN");
  if (with && (!tokens || any_token(*tokens, {"DELETE", "INSERT", "MERGE", "UPDATE"}))) {
    return high("This WITH query changes data.");
  }
  if (explain && (!tokens || any_token(*tokens, {"ANALYZE", "ANALYSE"}))) {
    return high("EXPLAIN ANALYZE runs the statement to measure it.");
  }
  const bool update = starts_with_keyword(upper, "UPDATE");
  const bool del = starts_with_keyword(upper, "DELETE");
  if (update || del || starts_with_keyword(upper, "INSERT") || starts_with_keyword(upper, "MERGE")) {
    const bool where = tokens && any_top_level(*tokens, "WHERE");
    if (update && !where) return high("No WHERE clause, so this changes every row in the table.");
    if (del && !where) return high("No WHERE clause, so this deletes every row in the table.");
    return {StatementSafety::Mutation, "Data mutation detected."};
  }
  if ((select || with) && tokens && any_top_level(*tokens, "INTO")) {
    return {StatementSafety::Mutation, "SELECT … INTO creates a table from the query."};
  }
  if (!explain) {
    std::optional<std::string> call = tokens ? server_action_call(sql, *tokens) : std::nullopt;
    if (!call) call = find_guarded_function_call(sql);
    if (call) {
      return high("Calls " + *call +
                  ", which acts on the server outside this statement's transaction, so a read-only session does not "
                  "stop it.");
    }
  }
  // SELECT … FOR UPDATE / SHARE holds row locks until the transaction ends: a change of state that
  // a read-only (locked) session refuses, so it is not called read-only here.
  if ((select || with) && tokens && locks_rows(*tokens)) {
    return {StatementSafety::Mutation, "Locks the rows it reads until the transaction ends."};
  }
  bool starts_with_table = false;
  if (tokens) {
    const auto first = std::find_if(tokens->begin(), tokens->end(), [](const DepthToken& t) {
      return !(t.kind == TokenKind::SingleCharacter && t.upper == "(");
    });
    starts_with_table = first != tokens->end() && first->upper == "TABLE";
  }
  if (select || with || explain || starts_with_table || starts_with_keyword(upper, "VALUES") ||
      starts_with_keyword(upper, "SHOW")) {
    return {StatementSafety::ReadOnly, "Read-only statement detected."};
  }
  return high("Ondrel could not prove this statement is read-only.");
}

}  // namespace ondrel::sql_text
