#pragma once
// Decides whether new SQL work may start. SQL work holds the gate lock shared for as long as it
// keeps its permit, plus per-key locks (shared or exclusive) on the resources it names; preparing
// to quit takes the gate lock exclusively, so it waits for every running permit and then refuses
// new ones once the state is no longer open.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/runtime/rw_lock.hpp"

namespace ondrel::connections {

// 0 open, 1 closing (a close, restart or update install is being prepared), 2 quit approved.
// Moves 0 -> 1 -> 2; a released quit permit may put back the state it found.
enum class GateState : std::uint8_t { open = 0, closing = 1, quit_approved = 2 };

inline constexpr const char* kGateClosingMessage =
    "Ondrel is preparing to close or install an update. New SQL work is paused.";
inline constexpr const char* kSqlQueriesRunningMessage =
    "Finish or cancel running SQL queries before closing, restarting, or installing an update.";

using GateStateCell = std::atomic<std::uint8_t>;

// The holds of one piece of SQL work: the key guards in the order taken, then the shared gate
// guard. Dropping it releases all of them.
class SqlWorkPermit {
 public:
  using KeyGuard = std::variant<runtime::ReadGuard, runtime::WriteGuard>;

  SqlWorkPermit() = default;
  SqlWorkPermit(SqlWorkPermit&&) noexcept = default;
  SqlWorkPermit& operator=(SqlWorkPermit&&) noexcept = default;
  ~SqlWorkPermit() { release(); }

  bool held() const noexcept { return gate_.held(); }
  // The keys whose locks this permit holds, in the order they were taken.
  const std::vector<std::string>& keys() const noexcept { return keys_; }
  void release() noexcept;

 private:
  friend class ShutdownGate;
  std::vector<std::string> keys_;
  std::vector<KeyGuard> key_guards_;
  runtime::ReadGuard gate_;
};

// The exclusive hold on the gate lock of a quit preparation, with the state the gate had before.
// Releasing it writes the remembered state back and frees the lock; a close or restart sets the
// remembered state to quit approved first, so the gate stays approved.
class QuitPermit {
 public:
  QuitPermit() = default;
  QuitPermit(QuitPermit&& other) noexcept;
  QuitPermit& operator=(QuitPermit&& other) noexcept;
  QuitPermit(const QuitPermit&) = delete;
  QuitPermit& operator=(const QuitPermit&) = delete;
  ~QuitPermit() { release(); }

  bool held() const noexcept { return guard_.held(); }
  GateState remembered_state() const noexcept { return remembered_; }
  // Sets the gate's state now and the state the release writes back.
  void approve_quit() noexcept;
  void release() noexcept;

 private:
  friend class ShutdownGate;
  QuitPermit(std::shared_ptr<GateStateCell> state, runtime::WriteGuard guard, GateState remembered) noexcept
      : state_(std::move(state)), guard_(std::move(guard)), remembered_(remembered) {}

  std::shared_ptr<GateStateCell> state_;
  runtime::WriteGuard guard_;
  GateState remembered_ = GateState::open;
};

class ShutdownGate {
 public:
  // A check the quit preparation runs under the exclusive hold, after every permit has gone
  // (running SQL jobs, editors with open transactions); a refusal ends the preparation with it.
  // A check may talk to a database (an editor's transaction status), so it is asynchronous.
  using QuitCheck = std::function<asio::awaitable<Expected<void, AppError>>()>;

  ShutdownGate();
  ShutdownGate(const ShutdownGate&) = delete;
  ShutdownGate& operator=(const ShutdownGate&) = delete;

  GateState state() const noexcept;

  // Registers a quit check; checks run in the order registered. Call before the event loop starts.
  void add_quit_check(QuitCheck check);

  // A permit for SQL work on `keys` (duplicates allowed, order irrelevant: locks are taken in
  // ascending byte order), or none when the gate is not open, before or after waiting for it.
  asio::awaitable<std::optional<SqlWorkPermit>> enter(std::vector<std::string> keys, bool exclusive);
  // enter, with none turned into sql_transaction_invalid_state and the closing message.
  asio::awaitable<Expected<SqlWorkPermit, AppError>> begin_sql_work(std::vector<std::string> keys, bool exclusive);

  // Waits until no permit is held, runs the quit checks, then sets the state to closing and answers
  // the permit. Refused while the gate is not open, unless allow_approved and it is quit approved.
  // A refusal leaves the state as it was.
  asio::awaitable<Expected<QuitPermit, AppError>> prepare_quit(bool allow_approved);

 private:
  std::shared_ptr<runtime::RwLock> key_lock(const std::string& key);
  bool refuses_quit(bool allow_approved) const noexcept;

  std::shared_ptr<GateStateCell> state_;
  std::shared_ptr<runtime::RwLock> gate_lock_;
  std::mutex key_locks_mutex_;
  std::map<std::string, std::shared_ptr<runtime::RwLock>> key_locks_;
  std::vector<QuitCheck> quit_checks_;
};

}  // namespace ondrel::connections
