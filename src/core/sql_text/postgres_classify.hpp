#pragma once
// The verdict on one PostgreSQL statement: read-only, data change or high risk, with the sentence
// that tells the user why.

#include <optional>
#include <string>
#include <string_view>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// Takes one statement's text from its first meaningful character. Never fails: a text the scanner
// cannot read gets only the leading-keyword rules.
StatementVerdict classify_postgres_statement(std::string_view sql);

// The first call, in the text, of a function that acts on the server outside the statement's
// transaction (signals, configuration reloads, replication, advisory locks, NOTIFY, file writes,
// dblink), named as PostgreSQL resolves it.
std::optional<std::string> find_server_action_call(std::string_view sql);

// The first called function that the agent guard counts as acting on the server: the parse tree's
// calls, and for functions that run SQL handed to them as text (query_to_xml and kin, ts_rewrite,
// ts_stat) every word of the statement as well.
std::optional<std::string> find_guarded_function_call(std::string_view sql);

// The text without its leading run of white space and "(".
std::string_view trim_start_space_and_open_paren(std::string_view sql) noexcept;

}  // namespace ondrel::sql_text
