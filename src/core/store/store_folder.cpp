#include "core/store/store_folder.hpp"

#include "platform/private_files.hpp"

namespace ondrel::store {

Expected<platform::ExclusiveFileLock, StoreFolderRefusal> claim_store_folder(const std::filesystem::path& data_folder) {
  if (auto ready = platform::ensure_private_folder(data_folder); !ready) {
    return Unexpected(StoreFolderRefusal{StoreFolderRefusal::Kind::folder_unusable, std::move(ready).error()});
  }
  auto lock = platform::ExclusiveFileLock::try_acquire(data_folder / kStoreLockFileName);
  if (!lock) {
    const auto kind = lock.error().held_elsewhere ? StoreFolderRefusal::Kind::in_use : StoreFolderRefusal::Kind::lock_failed;
    return Unexpected(StoreFolderRefusal{kind, std::move(lock).error().reason});
  }
  return std::move(lock).value();
}

std::string store_folder_refusal_line(const std::filesystem::path& data_folder, const StoreFolderRefusal& refusal) {
  switch (refusal.kind) {
    case StoreFolderRefusal::Kind::folder_unusable:
      return "Ondrel could not create its data folder: " + refusal.reason;
    case StoreFolderRefusal::Kind::in_use:
      return "Ondrel is already running with the data folder " + data_folder.string() +
             " (its local store is held by another Ondrel process)";
    case StoreFolderRefusal::Kind::lock_failed:
      break;
  }
  return "Ondrel could not lock its local store: " + refusal.reason;
}

}  // namespace ondrel::store
