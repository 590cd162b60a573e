#include "core/store/profile_store_state.hpp"

#include "core/store/store_open.hpp"

namespace ondrel::store {

std::pair<std::shared_ptr<ProfileStoreState>, StoreOpenPublisher> ProfileStoreState::create() {
  std::shared_ptr<ProfileStoreState> state(new ProfileStoreState());
  return {state, StoreOpenPublisher(state)};
}

StoreOpenResult ProfileStoreState::store() const {
  if (replaced_.load(std::memory_order_acquire)) return replacement_;
  if (unusable_.load()) return Unexpected(database_corrupt());
  return opening_.wait();
}

bool ProfileStoreState::verify_after_open() {
  const StoreOpenResult& opened = opening_.wait();
  if (!opened || replaced_.load(std::memory_order_acquire)) return false;
  ProfileStore& store = **opened;
  {
    auto lock = store.ensure_usable();
    if (lock && check_store_integrity(lock->connection())) return false;
  }
  unusable_.store(true);
  store.detach_damaged_file();
  return true;
}

Expected<void, AppError> ProfileStoreState::install_fresh_store(std::shared_ptr<ProfileStore> store) {
  const StoreOpenResult& opened = opening_.wait();
  if (opened && !unusable_.load()) return Unexpected(secure_storage_reset_refused());
  std::lock_guard lock(replacement_mutex_);
  if (replaced_.load()) return Unexpected(secure_storage_reset_refused());
  replacement_ = std::move(store);
  replaced_.store(true, std::memory_order_release);
  return {};
}

std::shared_ptr<ProfileStore> ProfileStoreState::store_for_exit() const {
  if (replaced_.load(std::memory_order_acquire)) return replacement_;
  const StoreOpenResult* opened = opening_.peek();
  if (opened == nullptr || !*opened || unusable_.load()) return nullptr;
  return **opened;
}

StoreOpenPublisher::~StoreOpenPublisher() {
  if (state_) state_->opening_.fill(Unexpected(profile_store_unavailable()));
}

void StoreOpenPublisher::hold(platform::ExclusiveFileLock folder_lock) {
  if (!state_) return;
  std::lock_guard lock(state_->replacement_mutex_);
  state_->folder_lock_ = std::move(folder_lock);
}

void StoreOpenPublisher::publish(StoreOpenResult result) {
  if (state_) state_->opening_.fill(std::move(result));
}

}  // namespace ondrel::store
