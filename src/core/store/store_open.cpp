#include "core/store/store_open.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <system_error>

#include "base/status_macros.hpp"
#include "core/store/store_notes.hpp"

namespace ondrel::store {
namespace {

bool reads_ok(const std::string& row) {
  return row.size() == 2 && std::tolower(static_cast<unsigned char>(row[0])) == 'o' &&
         std::tolower(static_cast<unsigned char>(row[1])) == 'k';
}

std::string describe(const SqliteFailure& failure) {
  std::string text = failure.message;
  if (failure.system_errno != 0) text += " (" + std::string(std::strerror(failure.system_errno)) + ")";
  return text;
}

// Owner read and write only, narrowed through a descriptor that refuses a link.
void narrow_to_owner(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);
  ::close(fd);
}

// The store and its companions are readable by this user only, whatever the umask: SQLite makes a
// new store file empty when it opens it and writes nothing before the first transaction, so it is
// narrowed right after the open; SQLite gives the -wal and -shm files the store's own mode. Files
// an earlier version left open to others are narrowed too.
void secure_store_files(const std::filesystem::path& path) {
  narrow_to_owner(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) narrow_to_owner(path.string() + suffix);
}

}  // namespace

Expected<SqliteConnection, AppError> open_and_unlock(const std::filesystem::path& path, const platform::SecretBytes& key,
                                                     bool file_existed) {
  auto connection = SqliteConnection::open(path.string(), kStoreOpenFlags);
  if (!connection) {
    note_store_reason(path.filename().string() + " could not be opened: " + describe(connection.error()));
    return Unexpected(profile_store_unavailable());
  }
  secure_store_files(path);
  // The key bytes go in as given, so SQLCipher derives the page key from them (PBKDF2).
  if (sqlite3_key(connection->get(), key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    return Unexpected(database_key_invalid());
  }
  if (!execute_batch(connection->get(), "PRAGMA cipher_compatibility = 4;")) return Unexpected(database_key_invalid());
  ONDREL_RETURN_IF_ERROR(probe_store_unlock(connection->get(), file_existed));
  return std::move(connection).value();
}

Expected<void, AppError> probe_store_unlock(sqlite3* db, bool file_existed) {
  auto statement = Statement::prepare(db, "SELECT COUNT(*) FROM sqlite_master");
  SqliteFailure failure;
  if (statement) {
    auto row = statement->step();
    if (row && *row && statement->column_type(0) == SQLITE_INTEGER) return {};
    failure = row ? SqliteFailure{SQLITE_ERROR, "no count"} : std::move(row).error();
  } else {
    failure = std::move(statement).error();
  }
  note_store_reason("its first page could not be read: " + describe(failure));
  // A file held by another process is no sign of a wrong key.
  if (failure.primary_code() == SQLITE_BUSY || failure.primary_code() == SQLITE_LOCKED) {
    return Unexpected(profile_store_unavailable());
  }
  return Unexpected(file_existed ? database_key_invalid() : profile_store_unavailable());
}

Expected<void, AppError> check_store_integrity(sqlite3* db) {
  auto rows = query_text_column(db, "PRAGMA cipher_integrity_check");
  if (!rows) {
    note_store_reason("its pages could not be checked: " + describe(rows.error()));
    return Unexpected(database_corrupt());
  }
  if (!integrity_rows_verified(*rows)) {
    for (const auto& row : *rows) {
      if (!reads_ok(row)) {
        note_store_reason("its pages failed their check: " + row);
        break;
      }
    }
    return Unexpected(database_corrupt());
  }
  return {};
}

bool integrity_rows_verified(const std::vector<std::string>& rows) {
  for (const auto& row : rows) {
    if (!reads_ok(row)) return false;
  }
  return true;
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store(const std::filesystem::path& path,
                                                                   const platform::SecretBytes& key, bool file_existed,
                                                                   const FeatureMigrationSteps& steps) {
  ONDREL_ASSIGN_OR_RETURN(auto connection, open_and_unlock(path, key, file_existed));
  return ProfileStore::initialize(std::move(connection), steps);
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store_verified(const std::filesystem::path& path,
                                                                            const platform::SecretBytes& key,
                                                                            bool file_existed,
                                                                            const FeatureMigrationSteps& steps) {
  ONDREL_ASSIGN_OR_RETURN(auto connection, open_and_unlock(path, key, file_existed));
  ONDREL_RETURN_IF_ERROR(check_store_integrity(connection.get()));
  return ProfileStore::initialize(std::move(connection), steps);
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_store_file(const std::filesystem::path& path,
                                                                  const platform::SecretBytes& key,
                                                                  const FeatureMigrationSteps& steps) {
  std::error_code ignored;
  const bool file_existed = std::filesystem::exists(path, ignored);
  if (auto fast = open_keyed_store(path, key, file_existed, steps)) return fast;
  // Only the full attempt's reasons count, as only its error does.
  forget_store_reasons();
  return open_keyed_store_verified(path, key, file_existed, steps);
}

}  // namespace ondrel::store
