#pragma once
// Keys and records of the manager's editor and job tables.

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sql_plans/sql_plan_records.hpp"

namespace ondrel::connections {

// One editor of one profile: (profile id, editor id), compared in that order.
struct EditorKey {
  std::string profile_id;
  std::string editor_id;
  friend auto operator<=>(const EditorKey&, const EditorKey&) = default;
};

// (editor id, editor session id): one editor connection's transaction.
using TransactionKey = std::pair<std::string, std::string>;

// A prepared SQL plan: stored once by its preparation, taken (and so used at most once) by the
// start of its run.
struct SqlPlan {
  std::string profile_id;
  std::string editor_id;
  // The per-statement limit that a run that is not PostgreSQL copies into its handle.
  std::optional<std::chrono::nanoseconds> statement_timeout;
  // The editor session the plan was prepared on: a plan runs only on that session.
  std::string session_id;
  std::vector<sql_plans::SqlPlanStatement> statements;
  bool requires_confirmation = false;  // some statement is high-risk
  std::optional<std::string> sql_mode;  // MySQL and MariaDB: the mode the text was split under
};

}  // namespace ondrel::connections
