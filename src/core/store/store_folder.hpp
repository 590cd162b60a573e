#pragma once
// The data folder the store lives in, claimed by one process at a time: the folder is made (or
// checked) closed to other users, then an exclusive lock on "ondrel-metadata.lock" in it is taken
// and held for as long as the process may open the store. A second process, however it was
// started, can then never open the same store beside the first.

#include <filesystem>
#include <string>

#include "base/expected.hpp"
#include "platform/exclusive_file_lock.hpp"

namespace ondrel::store {

inline constexpr const char* kStoreLockFileName = "ondrel-metadata.lock";

struct StoreFolderRefusal {
  enum class Kind {
    folder_unusable,  // the folder cannot be made or is not this user's alone
    in_use,           // another process holds the store
    lock_failed,      // the lock file cannot be used
  };
  Kind kind = Kind::folder_unusable;
  std::string reason;
};

Expected<platform::ExclusiveFileLock, StoreFolderRefusal> claim_store_folder(const std::filesystem::path& data_folder);

// The line written to the error stream for a refusal (without the line break).
std::string store_folder_refusal_line(const std::filesystem::path& data_folder, const StoreFolderRefusal& refusal);

}  // namespace ondrel::store
