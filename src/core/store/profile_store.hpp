#pragma once
// The open metadata store: its one SQLCipher connection behind a mutex. Every store operation holds
// the mutex for its whole run. A thread that fails (unwinds) while holding it poisons the store for
// the rest of the process, after which every operation answers profile_store_unavailable.

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "base/expected.hpp"
#include "base/status_macros.hpp"
#include "core/store/migration_steps.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"

namespace ondrel::store {

class ProfileStore {
 public:
  // Holds the store mutex; marks the store poisoned when released during stack unwinding.
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : store_(other.store_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Lock& operator=(Lock&&) = delete;
    ~Lock();
    sqlite3* connection() const { return store_->connection_.get(); }

   private:
    friend class ProfileStore;
    Lock(ProfileStore* store, std::unique_lock<std::mutex> lock)
        : store_(store), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    ProfileStore* store_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // Applies the connection settings and every schema step to a connection that is already keyed,
  // then makes sure a default workspace exists. On failure the connection is closed.
  static Expected<std::shared_ptr<ProfileStore>, AppError> initialize(SqliteConnection connection,
                                                                      const FeatureMigrationSteps& steps = {});

  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // The held store lock, or profile_store_unavailable when the mutex is poisoned.
  Expected<Lock, AppError> ensure_usable();
  // Lock without waiting; none when busy or poisoned.
  std::optional<Lock> try_lock();

  // Runs the operation under the store lock. The operation returns an Expected with AppError.
  template <class Operation>
  auto with_connection(Operation&& operation) -> decltype(operation(std::declval<sqlite3*>())) {
    ONDREL_ASSIGN_OR_RETURN(auto lock, ensure_usable());
    return operation(lock.connection());
  }

  Expected<void, AppError> ensure_default_workspace();
  Expected<void, AppError> seed_sample_profile(const std::filesystem::path& sample_database_path);
  Expected<bool, AppError> has_sample_profile();
  Expected<bool, AppError> has_user_profiles();

  // Exit checkpoint: never waits for the mutex. history_trim, when given and the trim flag is set,
  // trims the query history first. True when the checkpoint completed without the database being busy.
  bool checkpoint(const std::function<bool(sqlite3*)>& history_trim = {});

  // Swaps the connection for an in-memory one without checkpointing the file, so that a damaged file
  // is neither written nor held open. False when the mutex is poisoned.
  bool detach_damaged_file();

  // Query-history inserts since the history was last trimmed.
  std::atomic<std::uint32_t>& history_inserts_since_trim() { return history_inserts_; }

  bool poisoned() const { return poisoned_.load(); }

 private:
  explicit ProfileStore(SqliteConnection connection) : connection_(std::move(connection)) {}

  SqliteConnection connection_;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  std::atomic<std::uint32_t> history_inserts_{0};
};

}  // namespace ondrel::store
