#include "core/connections/shutdown_gate.hpp"
#include "base/status_macros.hpp"

#include <algorithm>
#include <utility>

namespace ondrel::connections {

void SqlWorkPermit::release() noexcept {
  // Key guards go in reverse order of taking, the gate guard last.
  while (!key_guards_.empty()) key_guards_.pop_back();
  gate_.release();
}

QuitPermit::QuitPermit(QuitPermit&& other) noexcept
    : state_(std::move(other.state_)), guard_(std::move(other.guard_)), remembered_(other.remembered_) {}

QuitPermit& QuitPermit::operator=(QuitPermit&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    guard_ = std::move(other.guard_);
    remembered_ = other.remembered_;
  }
  return *this;
}

void QuitPermit::approve_quit() noexcept {
  remembered_ = GateState::quit_approved;
  if (state_) state_->store(static_cast<std::uint8_t>(GateState::quit_approved));
}

void QuitPermit::release() noexcept {
  if (!guard_.held()) return;
  // The state is written back before the lock is freed, so that no permit waiting for the lock
  // can see the closing state of a preparation that is being undone.
  if (state_) state_->store(static_cast<std::uint8_t>(remembered_));
  guard_.release();
  state_.reset();
}

ShutdownGate::ShutdownGate()
    : state_(std::make_shared<GateStateCell>(static_cast<std::uint8_t>(GateState::open))),
      gate_lock_(std::make_shared<runtime::RwLock>()) {}

GateState ShutdownGate::state() const noexcept { return static_cast<GateState>(state_->load()); }

void ShutdownGate::add_quit_check(QuitCheck check) { quit_checks_.push_back(std::move(check)); }

std::shared_ptr<runtime::RwLock> ShutdownGate::key_lock(const std::string& key) {
  std::lock_guard lock(key_locks_mutex_);
  auto& entry = key_locks_[key];
  if (!entry) entry = std::make_shared<runtime::RwLock>();
  return entry;
}

asio::awaitable<std::optional<SqlWorkPermit>> ShutdownGate::enter(std::vector<std::string> keys, bool exclusive) {
  if (state() != GateState::open) co_return std::nullopt;
  SqlWorkPermit permit;
  permit.gate_ = co_await gate_lock_->read();
  if (state() != GateState::open) co_return std::nullopt;  // the permit releases the gate guard

  // One global order for every caller rules out two permits waiting for each other crosswise.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (auto& key : keys) {
    auto lock = key_lock(key);
    if (exclusive) {
      permit.key_guards_.emplace_back(co_await lock->write());
    } else {
      permit.key_guards_.emplace_back(co_await lock->read());
    }
    permit.keys_.push_back(std::move(key));
  }
  co_return std::optional<SqlWorkPermit>(std::move(permit));
}

asio::awaitable<Expected<SqlWorkPermit, AppError>> ShutdownGate::begin_sql_work(std::vector<std::string> keys,
                                                                                bool exclusive) {
  auto permit = co_await enter(std::move(keys), exclusive);
  if (!permit) {
    co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kGateClosingMessage));
  }
  co_return std::move(*permit);
}

bool ShutdownGate::refuses_quit(bool allow_approved) const noexcept {
  const GateState current = state();
  if (current == GateState::open) return false;
  return !(allow_approved && current == GateState::quit_approved);
}

asio::awaitable<Expected<QuitPermit, AppError>> ShutdownGate::prepare_quit(bool allow_approved) {
  const auto closing = [] {
    return AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kGateClosingMessage);
  };
  if (refuses_quit(allow_approved)) co_return Unexpected(closing());
  runtime::WriteGuard guard = co_await gate_lock_->write();
  if (refuses_quit(allow_approved)) co_return Unexpected(closing());
  for (const auto& check : quit_checks_) {
    ONDREL_CO_RETURN_IF_ERROR(co_await check());
  }
  const auto previous = static_cast<GateState>(state_->exchange(static_cast<std::uint8_t>(GateState::closing)));
  co_return QuitPermit(state_, std::move(guard), previous);
}

}  // namespace ondrel::connections
