#pragma once
// Keys and records of the manager's editor and job tables.

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <utility>

namespace ondrel::connections {

// One editor of one profile: (profile id, editor id), compared in that order.
struct EditorKey {
  std::string profile_id;
  std::string editor_id;
  friend auto operator<=>(const EditorKey&, const EditorKey&) = default;
};

// (editor id, editor session id): one editor connection's transaction.
using TransactionKey = std::pair<std::string, std::string>;

// What the manager itself reads of a prepared SQL plan.
struct SqlPlan {
  std::string profile_id;
  std::string editor_id;
  // The per-statement limit that a run that is not PostgreSQL copies into its handle.
  std::optional<std::chrono::nanoseconds> statement_timeout;
};

}  // namespace ondrel::connections
