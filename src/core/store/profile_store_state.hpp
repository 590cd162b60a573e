#pragma once
// How the rest of the program reaches the store: pending until the store-open thread publishes the
// store or its opening error; unusable once the post-start integrity check failed; replaced when a
// reset installed a fresh store, which then wins over everything else.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/expected.hpp"
#include "base/status_macros.hpp"
#include "core/store/blocking_once_cell.hpp"
#include "core/store/profile_store.hpp"
#include "core/store/store_error.hpp"
#include "platform/exclusive_file_lock.hpp"

namespace ondrel::store {

using StoreOpenResult = Expected<std::shared_ptr<ProfileStore>, AppError>;

class StoreOpenPublisher;

class ProfileStoreState {
 public:
  // The state and the one-time publisher the store-open thread fills it through.
  static std::pair<std::shared_ptr<ProfileStoreState>, StoreOpenPublisher> create();

  // Blocks while the store is still opening. The opening error is answered as a copy.
  StoreOpenResult store() const;

  // Runs operation(ProfileStore&) on the usable store; the operation returns an Expected with AppError.
  template <class Operation>
  auto with_store(Operation&& operation) const -> decltype(operation(std::declval<ProfileStore&>())) {
    ONDREL_ASSIGN_OR_RETURN(auto current, store());
    return operation(*current);
  }

  // The post-start integrity check, run once after start-up: true when the store failed it (it is
  // then unusable and its file is let go).
  bool verify_after_open();

  // Installs the store a reset created; refused when the opened store is healthy or a fresh store
  // is already installed.
  Expected<void, AppError> install_fresh_store(std::shared_ptr<ProfileStore> store);

  // The store the exit checkpoint may use, without waiting for one still opening: the replacement,
  // else the opened store unless it is unusable.
  std::shared_ptr<ProfileStore> store_for_exit() const;

  bool unusable() const { return unusable_.load(); }

 private:
  friend class StoreOpenPublisher;
  ProfileStoreState() = default;

  BlockingOnceCell<StoreOpenResult> opening_;
  // The claim on the data folder: held from before the store is first opened until the process
  // ends, so that no other process opens the store (or a reset's fresh one) meanwhile.
  std::optional<platform::ExclusiveFileLock> folder_lock_;
  mutable std::mutex replacement_mutex_;
  std::shared_ptr<ProfileStore> replacement_;
  std::atomic<bool> replaced_{false};
  std::atomic<bool> unusable_{false};
};

// Publishes the opening result once; when dropped unpublished it publishes profile_store_unavailable,
// so that no reader waits for ever.
class StoreOpenPublisher {
 public:
  StoreOpenPublisher(StoreOpenPublisher&&) noexcept = default;
  StoreOpenPublisher& operator=(StoreOpenPublisher&&) = delete;
  StoreOpenPublisher(const StoreOpenPublisher&) = delete;
  ~StoreOpenPublisher();
  // Keeps the claim on the data folder in the state for the rest of the process; called once,
  // before the store is opened.
  void hold(platform::ExclusiveFileLock folder_lock);
  void publish(StoreOpenResult result);

 private:
  friend class ProfileStoreState;
  explicit StoreOpenPublisher(std::shared_ptr<ProfileStoreState> state) : state_(std::move(state)) {}
  std::shared_ptr<ProfileStoreState> state_;
};

}  // namespace ondrel::store
