#pragma once
// The store key and the write-once cell that holds it for the whole process.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "base/expected.hpp"
#include "core/store/bootstrap_key_store.hpp"
#include "core/store/metadata_keychain.hpp"
#include "core/store/store_error.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::store {

struct StoreKey {
  std::filesystem::path bootstrap_path;
  std::shared_ptr<BootstrapKeyStore> bootstrap_store;
  std::shared_ptr<MetadataKeychain> keychain;
  platform::SecretBytes key;
  // True when the key came from the credential store (or was moved there in this process).
  bool secured = false;
};

using KeyCellContent = Expected<StoreKey, AppError>;

// Filled once by the key loader; readers block until then. The same mutex guards the content for
// the whole of an open, an activation or a reset. A holder that unwinds poisons the cell.
class KeyCell {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : cell_(other.cell_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) cell_->poisoned_ = true;
    }
    KeyCellContent& content() { return *cell_->content_; }

   private:
    friend class KeyCell;
    Guard(KeyCell* cell, std::unique_lock<std::mutex> lock)
        : cell_(cell), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    KeyCell* cell_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // First fill wins; false when the cell was already filled.
  bool fill(KeyCellContent content);
  // Waits until filled; none when the cell is poisoned.
  std::optional<Guard> lock();

 private:
  std::mutex mutex_;
  std::condition_variable filled_;
  std::optional<KeyCellContent> content_;
  bool poisoned_ = false;
};

// The key of the store: the bootstrap file first, then (when the store exists) the credential
// store; for a first start a new random key written to the bootstrap file.
KeyCellContent load_or_create_store_key(const std::filesystem::path& store_path,
                                        const std::filesystem::path& bootstrap_path,
                                        const std::shared_ptr<BootstrapKeyStore>& bootstrap_store,
                                        const std::shared_ptr<MetadataKeychain>& keychain);

}  // namespace ondrel::store
