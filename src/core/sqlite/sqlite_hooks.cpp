#include "core/sqlite/sqlite_hooks.hpp"

#include <new>
#include <utility>

namespace ondrel::sqlite {
namespace {

// Keys of the connection's client data under which the hooks' state lives.
constexpr const char* kAuthorizerState = "ondrel.authorizer";
constexpr const char* kProgressState = "ondrel.progress";

// The two editor policies need no state of their own: static flags serve every connection.
constexpr bool kReadOnly = true;
constexpr bool kReadWrite = false;

int editor_authorizer_hook(void* state, int code, const char* first, const char* second, const char*,
                           const char*) {
  const bool read_only = *static_cast<const bool*>(state);
  return static_cast<int>(sqlite_editor_authorizer(SqliteAction{code, first, second}, read_only));
}

int write_capture_authorizer_hook(void* state, int code, const char* first, const char* second, const char*,
                                  const char* accessor) {
  auto& capture = *static_cast<std::shared_ptr<SqliteWriteCapture>*>(state);
  return static_cast<int>(sqlite_write_capture_policy(SqliteAction{code, first, second}, accessor, *capture));
}

template <class T>
void destroy(void* state) {
  delete static_cast<T*>(state);
}

SqliteFailure out_of_memory() { return SqliteFailure{SQLITE_NOMEM, "out of memory"}; }

// Puts `state` in place of the previous hook state under `key` (which is released). On failure
// SQLite has already released `state`.
Expected<void, SqliteFailure> keep_state(sqlite3* db, const char* key, void* state, void (*release)(void*)) {
  if (sqlite3_set_clientdata(db, key, state, release) != SQLITE_OK) return Unexpected(out_of_memory());
  return {};
}

Expected<void, SqliteFailure> install_static_editor_authorizer(sqlite3* db, const bool* read_only) {
  if (sqlite3_set_authorizer(db, editor_authorizer_hook, const_cast<bool*>(read_only)) != SQLITE_OK) {
    return Unexpected(store::last_failure(db));
  }
  // The previous hook is no longer called, so its state can go.
  (void)sqlite3_set_clientdata(db, kAuthorizerState, nullptr, nullptr);
  return {};
}

struct ProgressState {
  ProgressCheck check;
};

int progress_hook(void* state) {
  try {
    return static_cast<ProgressState*>(state)->check() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

Expected<void, SqliteFailure> install_editor_authorizer(sqlite3* db, bool read_only) {
  return install_static_editor_authorizer(db, read_only ? &kReadOnly : &kReadWrite);
}

Expected<void, SqliteFailure> install_strict_authorizer(sqlite3* db) { return install_static_editor_authorizer(db, &kReadOnly); }

Expected<void, SqliteFailure> install_relaxed_authorizer(sqlite3* db) {
  return install_static_editor_authorizer(db, &kReadWrite);
}

Expected<void, SqliteFailure> install_write_capture_authorizer(sqlite3* db, std::shared_ptr<SqliteWriteCapture> capture) {
  auto* state = new (std::nothrow) std::shared_ptr<SqliteWriteCapture>(std::move(capture));
  if (state == nullptr) return Unexpected(out_of_memory());
  // Until the state is kept no hook may point at it, so the old hook is first switched off: a
  // failure then leaves the connection refusing everything rather than unguarded.
  (void)install_strict_authorizer(db);
  if (auto kept = keep_state(db, kAuthorizerState, state, destroy<std::shared_ptr<SqliteWriteCapture>>); !kept) {
    return kept;
  }
  if (sqlite3_set_authorizer(db, write_capture_authorizer_hook, state) != SQLITE_OK) {
    return Unexpected(store::last_failure(db));
  }
  return {};
}

Expected<void, SqliteFailure> install_progress_callback(sqlite3* db, int period, ProgressCheck check) {
  auto* state = new (std::nothrow) ProgressState{std::move(check)};
  if (state == nullptr) return Unexpected(out_of_memory());
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (auto kept = keep_state(db, kProgressState, state, destroy<ProgressState>); !kept) return kept;
  sqlite3_progress_handler(db, period, progress_hook, state);
  return {};
}

void remove_progress_callback(sqlite3* db) noexcept {
  if (db == nullptr) return;
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  (void)sqlite3_set_clientdata(db, kProgressState, nullptr, nullptr);
}

ProgressCheck deadline_interrupt(Clock::time_point deadline) {
  return [deadline] { return Clock::now() >= deadline; };
}

ProgressCheck strict_deadline_interrupt(Clock::time_point deadline) {
  return [deadline] { return Clock::now() > deadline; };
}

ProgressCheck elapsed_limit_interrupt(Clock::time_point start, Clock::duration limit) {
  return [start, limit] {
    const auto now = Clock::now();
    const auto elapsed = now < start ? Clock::duration::zero() : now - start;
    return elapsed >= limit;
  };
}

ProgressCheck shared_deadline_interrupt(std::shared_ptr<const runtime::SharedDeadline> deadline) {
  return [deadline = std::move(deadline)] { return Clock::now() >= deadline->instant(); };
}

}  // namespace ondrel::sqlite
