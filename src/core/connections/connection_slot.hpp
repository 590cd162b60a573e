#pragma once
// A connection held in a slot behind an asynchronous mutex: holding the slot is the right to use
// the connection (for an editor, its run permit), and an empty slot means the connection was closed
// or discarded. A connection is destroyed with the slot held, so its destructor must not block for
// long: engines close in the background.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "core/runtime/async_guarded.hpp"

namespace ondrel::connections {

template <class Connection>
class ConnectionSlot {
 public:
  using Held = typename runtime::AsyncGuarded<std::unique_ptr<Connection>>::Locked;

  ConnectionSlot() = default;
  explicit ConnectionSlot(std::unique_ptr<Connection> connection) {
    // Nobody else can see the slot yet, so the lock is free.
    auto held = slot_.try_lock();
    **held = std::move(connection);
  }

  asio::awaitable<Held> lock() { co_return co_await slot_.lock(); }
  std::optional<Held> try_lock() { return slot_.try_lock(); }

  // Known closed: the slot is free right now and empty. A held slot (a statement is running) counts
  // as open, since its state can only be learned by waiting.
  bool is_known_closed() {
    auto held = slot_.try_lock();
    return held && **held == nullptr;
  }

  // Waits for the slot (a running statement finishes first), then takes the connection out and
  // drops it. An empty slot makes this a no-op.
  asio::awaitable<void> close() {
    auto held = co_await slot_.lock();
    held->reset();
  }

 private:
  runtime::AsyncGuarded<std::unique_ptr<Connection>> slot_;
};

// What every session kept in a slot carries: its own id (a version 4 UUID made when it was opened),
// the profile it was opened for, and the slot.
template <class Connection>
class SlotSession {
 public:
  SlotSession(std::string id, std::string profile_id, std::unique_ptr<Connection> connection)
      : id_(std::move(id)), profile_id_(std::move(profile_id)), slot_(std::move(connection)) {}
  SlotSession(const SlotSession&) = delete;
  SlotSession& operator=(const SlotSession&) = delete;

  const std::string& id() const noexcept { return id_; }
  const std::string& profile_id() const noexcept { return profile_id_; }
  ConnectionSlot<Connection>& slot() noexcept { return slot_; }

 private:
  std::string id_;
  std::string profile_id_;
  ConnectionSlot<Connection> slot_;
};

}  // namespace ondrel::connections
