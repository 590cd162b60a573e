#pragma once
// What a PostgreSQL session remembers of one setting it applied for an editor (the search path,
// the statement timeout), so that an unchanged value is not sent again before every run.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ondrel::connections {

struct SessionSettingState {
  // The last statement applied, unless it was the reset statement: none while the server's
  // default is in force.
  std::optional<std::string> applied;
  // It was applied while the editor had a transaction open, so it may be rolled back with it.
  bool applied_in_transaction = false;

  friend bool operator==(const SessionSettingState&, const SessionSettingState&) = default;
};

// The state behind a short lock that is never held while the server is asked anything.
class SessionSettingCell {
 public:
  SessionSettingState get() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void set(SessionSettingState state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }

 private:
  mutable std::mutex mutex_;
  SessionSettingState state_;
};

}  // namespace ondrel::connections
