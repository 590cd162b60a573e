#pragma once
// What SQL typed by a user or an agent may do on a user's SQLite file. SQLite asks these policies
// for every action while it compiles a statement (and again for statements it prepares while one
// runs, such as the ATTACH inside VACUUM). They are the only guard between a page's SQL and the
// file system on a locked profile, so anything they do not know is refused.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sqlite {

// SQLite's answers: SQLITE_IGNORE is never given, so a refused action always fails the statement.
enum class AuthorizerAnswer : int { allow = 0, deny = 1 };

// One authorizer call: SQLite's action code with its two text arguments (null when absent).
struct SqliteAction {
  int code = 0;
  const char* first = nullptr;
  const char* second = nullptr;
};

// Functions that reach outside the database or load code: the editor's own list plus edit and
// sqlite_dbpage. Compared with ASCII letters lower-cased; an empty name is not blocked.
bool is_blocked_sqlite_function(std::string_view name) noexcept;

// The editor's policy: reads always; writes, DDL, transactions and savepoints unless `read_only`;
// a short list of pragmas; every function but the few that touch files or load code; never ATTACH,
// DETACH or an unknown action.
AuthorizerAnswer sqlite_editor_authorizer(const SqliteAction& action, bool read_only) noexcept;

// Shared between a write path and its hook: while active, the tables written directly (not by a
// trigger or a view) are recorded once each, in first-seen order.
class SqliteWriteCapture {
 public:
  void set_active(bool active) noexcept { active_.store(active, std::memory_order_relaxed); }
  bool active() const noexcept { return active_.load(std::memory_order_relaxed); }
  std::vector<std::string> tables() const;

  // Adds the name unless present. A failed append leaves the capture broken: later writes are
  // still allowed but nothing more is recorded.
  void record(std::string_view table) noexcept;

 private:
  std::atomic<bool> active_{false};
  mutable std::mutex mutex_;
  bool broken_ = false;
  std::vector<std::string> tables_;
};

// `accessor` is the inner-most trigger or view behind the action, null when the statement itself
// acts.
AuthorizerAnswer sqlite_write_capture_policy(const SqliteAction& action, const char* accessor,
                                             SqliteWriteCapture& capture) noexcept;

}  // namespace ondrel::sqlite
