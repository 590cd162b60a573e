// Turning a typed path into a verified SQLite file: the path cases, files that are not databases,
// a damaged database, files held by another process, and that the check never changes the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/sqlite/sqlite_file_check.hpp"
#include "core/sqlite/sqlite_file_open.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"
#include "support/test_child.hpp"

namespace ondrel::sqlite {
namespace {

using testing::file_bytes;
using testing::make_database;
using testing::write_bytes;

constexpr const char* kNotAFile = "The selected SQLite database file does not exist or is not a file.";

// Holds the database named by the argument open in another process: "wal:<path>" in WAL mode
// with a write transaction open, "exclusive:<path>" with an exclusive lock. Says "held" once it
// holds it, and lets go when its input ends.
ONDREL_TEST_CHILD_ROLE(hold_sqlite_file) {
  const auto colon = argument.find(':');
  const std::string how = argument.substr(0, colon);
  const std::string path = argument.substr(colon + 1);
  auto connection = store::SqliteConnection::open(path, SQLITE_OPEN_READWRITE);
  if (!connection) return 2;
  const char* sql = how == "wal" ? "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; INSERT INTO t VALUES (99);"
                                 : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO t VALUES (99);";
  if (!store::execute_batch(connection->get(), sql)) return 3;
  std::printf("held\n");
  std::fflush(stdout);
  char byte = 0;
  while (std::fread(&byte, 1, 1, stdin) == 1) {
  }
  return 0;
}

class SqliteFileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    database_ = folder_.path() / "app.db";
    make_database(database_, "CREATE TABLE t(x INTEGER NOT NULL); INSERT INTO t VALUES (1), (2), (3);");
  }
  test_support::TempFolder folder_;
  std::filesystem::path database_;
};

TEST_F(SqliteFileCheck, PathsResolveToTheCanonicalFileOrFailWithTheirText) {
  std::filesystem::create_directory(folder_.path() / "folder");
  std::filesystem::create_symlink(database_, folder_.path() / "link.db");
  std::filesystem::create_symlink(folder_.path() / "gone.db", folder_.path() / "dangling.db");
  const auto canonical = std::filesystem::canonical(database_);

  struct Case {
    std::string path;
    std::optional<ErrorCode> error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"  " + database_.string() + "\t\n", std::nullopt, ""},
      {(folder_.path() / "folder" / ".." / "app.db").string(), std::nullopt, ""},
      {(folder_.path() / "link.db").string(), std::nullopt, ""},
      {"   ", ErrorCode::connection_invalid_input, "Choose a valid SQLite database file."},
      {"", ErrorCode::connection_invalid_input, "Choose a valid SQLite database file."},
      {"\xE2\x80\x83", ErrorCode::connection_invalid_input, "Choose a valid SQLite database file."},  // em space
      {(folder_.path() / "missing.db").string(), ErrorCode::connection_database_not_found, kNotAFile},
      {(folder_.path() / "folder").string(), ErrorCode::connection_database_not_found, kNotAFile},
      {(folder_.path() / "dangling.db").string(), ErrorCode::connection_database_not_found, kNotAFile},
      {"/dev/null", ErrorCode::connection_database_not_found, kNotAFile},
      {"file:" + database_.string(), ErrorCode::connection_database_not_found, kNotAFile},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_sqlite_file_path(c.path);
    if (!c.error) {
      ASSERT_TRUE(resolved.has_value()) << c.path;
      EXPECT_EQ(*resolved, canonical) << c.path;
    } else {
      ASSERT_FALSE(resolved.has_value()) << c.path;
      EXPECT_EQ(resolved.error().code(), *c.error) << c.path;
      EXPECT_EQ(resolved.error().message(), c.message) << c.path;
    }
  }
}

TEST_F(SqliteFileCheck, ASoundFileAnswersItsVersionAndIsLeftAsItWas) {
  const auto before = file_bytes(database_);
  const auto facts = check_sqlite_file(database_);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->sqlite_version, sqlite3_libversion());
  EXPECT_EQ(facts->check, "ok");
  EXPECT_EQ(file_bytes(database_), before);
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-wal"));
}

TEST_F(SqliteFileCheck, FilesThatAreNotSoundDatabasesAreRefusedWithOneText) {
  const auto text_file = folder_.path() / "notes.db";
  write_bytes(text_file, "just some text, not a database\n");
  const auto empty_header = folder_.path() / "header-only.db";
  write_bytes(empty_header, std::string("SQLite format 3\0", 16) + std::string(84, '\xff'));
  const auto encrypted = folder_.path() / "encrypted.db";
  {
    auto connection = store::SqliteConnection::open(encrypted.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection.has_value());
    ASSERT_EQ(sqlite3_key(connection->get(), "pass", 4), SQLITE_OK);
    ASSERT_TRUE(store::execute_batch(connection->get(), "CREATE TABLE s(x); INSERT INTO s VALUES (1);").has_value());
  }
  // A NOT NULL column holding NULL: the file's pages are fine, the quick check reports the row.
  const auto violated = folder_.path() / "violated.db";
  make_database(violated,
                "CREATE TABLE n(x); INSERT INTO n VALUES (NULL);"
                "PRAGMA writable_schema = ON;"
                "UPDATE sqlite_schema SET sql = 'CREATE TABLE n(x NOT NULL)' WHERE name = 'n';");
  // A page whose header is overwritten.
  const auto damaged = folder_.path() / "damaged.db";
  std::filesystem::copy_file(database_, damaged);
  {
    auto bytes = file_bytes(damaged);
    ASSERT_GE(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < 4096 + 12; ++i) bytes[i] = '\x7f';
    write_bytes(damaged, bytes);
  }
  for (const auto& path : {text_file, empty_header, encrypted, violated, damaged}) {
    const auto facts = check_sqlite_file(path);
    ASSERT_FALSE(facts.has_value()) << path;
    EXPECT_EQ(facts.error().code(), ErrorCode::connection_unavailable) << path;
    EXPECT_EQ(facts.error().message(), "Ondrel could not open the SQLite database file.") << path;
  }
}

TEST_F(SqliteFileCheck, QuickCheckCutByItsLimitAnswersNothing) {
  // Enough rows that checking their NOT NULL column takes many instructions.
  make_database(database_, "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5000) "
                           "INSERT INTO t SELECT n FROM c;");
  auto connection = open_sqlite_file(database_, SqliteOpenMode::reader);
  ASSERT_TRUE(connection.has_value());
  const auto cut = run_sqlite_quick_check(connection->get(), std::chrono::nanoseconds(0));
  ASSERT_TRUE(cut.has_value());
  EXPECT_FALSE(cut->has_value());
  const auto full = run_sqlite_quick_check(connection->get(), std::chrono::seconds(60));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->value_or(""), "ok");
}

TEST_F(SqliteFileCheck, AWalFileWithAWriterInAnotherProcessStillOpens) {
  make_database(database_, "PRAGMA journal_mode=WAL;");
  ondrel::testing::TestChild writer("hold_sqlite_file", "wal:" + database_.string());
  ASSERT_EQ(writer.read_line(std::chrono::seconds(20)).value_or(""), "held");
  const auto facts = check_sqlite_file(database_);
  EXPECT_TRUE(facts.has_value());
  writer.close_input();
}

TEST_F(SqliteFileCheck, AFileHeldExclusivelyByAnotherProcessIsRefusedAfterTheBusyTimeout) {
  ondrel::testing::TestChild holder("hold_sqlite_file", "exclusive:" + database_.string());
  ASSERT_EQ(holder.read_line(std::chrono::seconds(20)).value_or(""), "held");
  const auto facts = check_sqlite_file(database_);
  ASSERT_FALSE(facts.has_value());
  EXPECT_EQ(facts.error().message(), "Ondrel could not open the SQLite database file.");
  holder.close_input();
}

TEST(SqliteFileLabels, NameAndFolderOfTheCanonicalPath) {
  EXPECT_EQ(sqlite_database_label("/data/shop.sqlite3"), "shop.sqlite3");
  EXPECT_EQ(sqlite_host_label("/data/shop.sqlite3"), "/data");
  EXPECT_EQ(sqlite_host_label("/shop.db"), "/");
  EXPECT_EQ(sqlite_database_label("/data/caf\xe9.db"), "SQLite database");
  EXPECT_EQ(sqlite_host_label("/d\xe9/x.db"), "/d\xEF\xBF\xBD");
}

TEST_F(SqliteFileCheck, OpenModesNeverCreateAFile) {
  const auto missing = folder_.path() / "never.db";
  EXPECT_FALSE(open_sqlite_file(missing, SqliteOpenMode::writer).has_value());
  EXPECT_FALSE(open_sqlite_file(missing, SqliteOpenMode::reader).has_value());
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace ondrel::sqlite
