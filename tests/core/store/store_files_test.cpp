// The files of the store as a hostile local user or a crashing machine leaves them: a key file
// that is a link, another user's or readable by others, a pipe at its name; the modes of the data
// folder and the store files under a permissive umask; a store file cut to 0 bytes; and a store
// that does not open saying why, once, on the error stream.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <future>

#include "core/store/store_bootstrap.hpp"
#include "core/store/store_notes.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::read_file;
using testing::start;
using testing::StoreFolder;
using testing::write_file;
namespace fs = std::filesystem;

std::vector<std::uint8_t> valid_key_file(std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(33, fill);
  bytes[0] = 0x01;
  return bytes;
}

std::string joined_reasons() {
  std::string text;
  for (const auto& reason : take_store_notes().reasons) text += reason + "\n";
  return text;
}

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(BootstrapKeyFileChecks, TakesTheKeyOnlyFromAFileOfTheUsersOwn) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a link to another file that holds a valid key",
       [](const fs::path& file, const fs::path& elsewhere) {
         write_file(elsewhere, valid_key_file(0x33));
         fs::create_symlink(elsewhere, file);
       },
       "metadata.bootstrap is a link; the key is read only from a file of its own"},
      {"readable by the group",
       [](const fs::path& file, const fs::path&) {
         write_file(file, valid_key_file(0x33));
         fs::permissions(file, fs::perms::group_read, fs::perm_options::add);
       },
       "metadata.bootstrap can be read or changed by other users"},
      {"writable by others",
       [](const fs::path& file, const fs::path&) {
         write_file(file, valid_key_file(0x33));
         fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
       },
       "metadata.bootstrap can be read or changed by other users"},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
       "metadata.bootstrap is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto file = dir.path() / "metadata.bootstrap";
    c.plant(file, dir.path() / "elsewhere");
    (void)take_store_notes();
    auto loaded = BootstrapKeyFile().load(file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), secure_storage_activation_failed());
    EXPECT_EQ(joined_reasons(), std::string(c.reason) + "\n");
  }
}

TEST(BootstrapKeyFileChecks, RefusesAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  testing::TempDir dir;
  const auto file = dir.path() / "metadata.bootstrap";
  write_file(file, valid_key_file(0x44));
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  (void)take_store_notes();
  EXPECT_EQ(BootstrapKeyFile().load(file).error(), secure_storage_activation_failed());
  EXPECT_EQ(joined_reasons(), "metadata.bootstrap belongs to another user\n");
}

TEST(BootstrapKeyFileChecks, APipeAtTheNameIsRefusedWithoutWaitingForAWriter) {
  testing::TempDir dir;
  const auto file = dir.path() / "metadata.bootstrap";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  auto loading = std::async(std::launch::async, [&file] {
    auto loaded = BootstrapKeyFile().load(file);
    return std::make_pair(loaded.has_value(), joined_reasons());
  });
  const bool answered = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!answered) {
    // Let the stuck open go, so the test ends and reports.
    const int writer = ::open(file.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(answered) << "reading the key file waited for a writer on the pipe";
  const auto [loaded, reasons] = loading.get();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(reasons, "metadata.bootstrap is not a regular file\n");
}

// Sets the process umask for the scope of a test.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

MetadataStoreBootstrap boot(const fs::path& roaming, std::shared_ptr<platform::InMemoryCredentialStore> credentials) {
  MetadataStoreInputs inputs{.roaming_folder = roaming,
                             .keychain = std::make_shared<CredentialStoreMetadataKeychain>(std::move(credentials)),
                             .steps = {}};
  auto record = bootstrap_metadata_store("com.ondrel.app", 1'700'000'000'000, std::move(inputs));
  if (record.store_thread) record.store_thread->wait();
  return record;
}

TEST(StoreFileModes, DataFolderAndStoreFilesAreTheUsersOnlyWhateverTheUmask) {
  ScopedUmask permissive(0);
  testing::TempDir dir;
  auto credentials = std::make_shared<platform::InMemoryCredentialStore>();
  const auto folder = dir.path() / "share" / "com.ondrel.app";
  {
    auto record = boot(dir.path() / "share", credentials);
    ASSERT_TRUE(record.profiles->store().has_value());
    EXPECT_EQ(mode_of(folder), 0700u);
    for (const char* name : {"ondrel-metadata.sqlite3", "ondrel-metadata.sqlite3-wal", "ondrel-metadata.sqlite3-shm",
                             "metadata.bootstrap", "ondrel-metadata.lock"}) {
      EXPECT_EQ(mode_of(folder / name), 0600u) << name;
    }
  }
  // Left open to others by an earlier version: narrowed at the next start.
  fs::permissions(folder, fs::perms::all);
  fs::permissions(folder / "ondrel-metadata.sqlite3", fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read);
  {
    auto record = boot(dir.path() / "share", credentials);
    ASSERT_TRUE(record.profiles->store().has_value());
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "ondrel-metadata.sqlite3"), 0600u);
    EXPECT_EQ(mode_of(folder / "ondrel-metadata.sqlite3-wal"), 0600u);
  }
}

TEST(EmptyStore, AStoreCutToNothingIsKeptAsideAndANewStoreIsMade) {
  StoreFolder folder;
  {
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
  }
  fs::resize_file(folder.store_path(), 0);
  (void)take_store_notes();
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);

  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(folder.dir.path())) {
    if (entry.path().filename().string().starts_with("ondrel-metadata.sqlite3.locked-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].filename().string().ends_with(".bak"));
  EXPECT_EQ(fs::file_size(aside[0]), 0u);
  const auto notes = take_store_notes();
  ASSERT_EQ(notes.notices.size(), 1u);
  EXPECT_EQ(notes.notices[0], "ondrel-metadata.sqlite3 was an empty file; it was kept as " +
                                  aside[0].filename().string() + " and a new store was made");
}

TEST(StoreOpenReport, AStoreThatDoesNotOpenSaysWhyOnceAndPublishesItsError) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, platform::InMemoryCredentialStore& credentials)> damage;
    ErrorCode code;
    std::vector<std::string> reasons;
  };
  const auto store_name = std::string("ondrel-metadata.sqlite3");
  const std::vector<Case> cases = {
      {"a key file of 32 bytes",
       [](const fs::path& f, auto&) { write_file(f / "metadata.bootstrap", std::vector<std::uint8_t>(32, 1)); },
       ErrorCode::secure_storage_activation_failed,
       {"metadata.bootstrap is not a key file of this program (32 bytes)"}},
      {"a plain SQLite file where the store should be",
       [store_name](const fs::path& f, auto&) {
         fs::remove(f / store_name);
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open((f / store_name).c_str(), &db), SQLITE_OK);
         testing::exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
         sqlite3_close(db);
       },
       ErrorCode::database_key_invalid,
       {"its first page could not be read: file is not a database",
        "the key came from metadata.bootstrap"}},
      {"a folder where the store should be",
       [store_name](const fs::path& f, auto&) {
         fs::remove(f / store_name);
         fs::create_directory(f / store_name);
       },
       ErrorCode::profile_store_unavailable,
       {store_name + " could not be opened: unable to open database file (Is a directory)"}},
      {"a store cut in half",
       [store_name](const fs::path& f, auto&) { fs::resize_file(f / store_name, fs::file_size(f / store_name) / 2); },
       // Page 1 decrypts but the image ends early; SQLite's words say so, the code is the key's.
       ErrorCode::database_key_invalid,
       {"its first page could not be read: database disk image is malformed"}},
      {"a wrong key in the credential store",
       [](const fs::path& f, platform::InMemoryCredentialStore& credentials) {
         fs::remove(f / "metadata.bootstrap");
         ASSERT_TRUE(credentials.set(kMetadataKeychainService, kMetadataKeychainAccount, testing::key_of(9)));
       },
       ErrorCode::database_key_invalid,
       {"its first page could not be read: file is not a database",
        "the key came from the system credential store"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    auto credentials = std::make_shared<platform::InMemoryCredentialStore>();
    const auto folder = dir.path() / "com.ondrel.app";
    {
      auto record = boot(dir.path(), credentials);
      auto store = record.profiles->store();
      ASSERT_TRUE(store.has_value());
      ASSERT_TRUE((*store)->checkpoint());
    }
    c.damage(folder, *credentials);

    ::testing::internal::CaptureStderr();
    auto record = boot(dir.path(), credentials);
    const std::string err = ::testing::internal::GetCapturedStderr();
    auto store = record.profiles->store();
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code(), c.code) << err;

    const std::string prefix = "Ondrel's local store did not open: " + std::string(store.error().message());
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (const auto& reason : c.reasons) EXPECT_NE(err.find(" (" + reason + ")"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace ondrel::store
