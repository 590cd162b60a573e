// The SQLite engine under the real connection manager: a saved SQLite profile becomes a registered
// session that holds only the verified file's path, and an editor gets its own guarded connection
// on that file.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/connections/connection_manager.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/sqlite/sqlite_session_open.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite {
namespace {

using testing::make_database;
using testing::prepare_code;

class SqliteEngineUnderManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    path_ = folder_.path() / "shop.db";
    make_database(path_, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    profile_.id = "p-1";
    profile_.engine = "sqlite";
    profile_.database = " " + (folder_.path() / "." / "shop.db").string() + " ";
    profile_.locked = false;
  }
  template <class F>
  auto run(F make) {
    return runtime::testing::block_on(rt_, std::move(make));
  }

  test_support::TempFolder folder_;
  std::filesystem::path path_;
  profiles::SavedProfile profile_;
  runtime::Runtime rt_{runtime::RuntimeOptions{2, {}}};
  std::shared_ptr<connections::ConnectionManager> manager_ = std::make_shared<connections::ConnectionManager>(
      connections::EngineConnectors{nullptr, nullptr, std::make_shared<SqliteEngineConnector>(), nullptr});
};

TEST_F(SqliteEngineUnderManager, OpeningAProfileRegistersTheCanonicalPathAndTheLock) {
  const auto status = run([&]() { return manager_->open_profile_session(profile_); });
  ASSERT_TRUE(status.has_value()) << status.error().message();
  const auto session = run([&]() { return manager_->find_sqlite_session(profile_.id); });
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->path(), std::filesystem::canonical(path_));
  EXPECT_FALSE(session->locked());
  EXPECT_EQ(session->profile_id(), "p-1");
  EXPECT_EQ(session->id().size(), 36u);
}

TEST_F(SqliteEngineUnderManager, AProfileWhoseFileIsNotADatabaseIsNotRegistered) {
  testing::write_bytes(path_, "plain text");
  const auto status = run([&]() { return manager_->open_profile_session(profile_); });
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "Ondrel could not open the SQLite database file.");
  EXPECT_EQ(run([&]() { return manager_->find_sqlite_session(profile_.id); }), nullptr);
}

TEST_F(SqliteEngineUnderManager, EditorsGetTheirOwnConnectionGuardedByTheProfilesLock) {
  for (const bool locked : {false, true}) {
    profile_.locked = locked;
    const std::string editor = locked ? "locked-editor" : "editor";
    const auto session = run([&]() { return manager_->acquire_editor_session(profile_, editor, profile_.id, true); });
    ASSERT_TRUE(session.has_value()) << session.error().message();
    auto* sqlite_session = session->sqlite();
    ASSERT_NE(sqlite_session, nullptr);
    EXPECT_EQ(sqlite_session->locked(), locked);
    auto held = sqlite_session->slot().try_lock();
    ASSERT_TRUE(held.has_value());
    sqlite3* db = sqlite_handle_of((*held)->get());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(store::query_int(db, "PRAGMA foreign_keys").value_or(-1), 1);
    EXPECT_EQ(prepare_code(db, "INSERT INTO t VALUES (2)"), locked ? SQLITE_AUTH : SQLITE_OK);
    EXPECT_EQ(prepare_code(db, "ATTACH 'x.db' AS x"), SQLITE_AUTH);
    EXPECT_TRUE((*held)->get()->autocommit());
    if (!locked) {
      ASSERT_TRUE((*held)->get()->execute_batch("BEGIN; INSERT INTO t VALUES (2);").has_value());
      EXPECT_FALSE((*held)->get()->autocommit());
      const auto failed = (*held)->get()->execute_batch("INSERT INTO missing VALUES (1)");
      ASSERT_FALSE(failed.has_value());
      EXPECT_EQ(failed.error().message, "no such table: missing");
      EXPECT_FALSE(failed.error().discard);
      ASSERT_TRUE((*held)->get()->execute_batch("ROLLBACK").has_value());
    }
  }
}

TEST_F(SqliteEngineUnderManager, AnEditorOnAFileDeletedSinceTheSessionOpenedIsRefused) {
  ASSERT_TRUE(run([&]() { return manager_->open_profile_session(profile_); }).has_value());
  std::filesystem::remove(path_);
  const auto session = run([&]() { return manager_->acquire_editor_session(profile_, "e", profile_.id, true); });
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error().code(), ErrorCode::connection_database_not_found);
  EXPECT_EQ(session.error().message(), "The selected SQLite database file does not exist or is not a file.");
}

TEST_F(SqliteEngineUnderManager, OpeningAFileReportsItsLabelsVersionAndLock) {
  const auto opened = run([&]() { return open_sqlite_session(profile_.database, true); });
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->path, std::filesystem::canonical(path_));
  EXPECT_EQ(opened->database_label, "shop.db");
  EXPECT_EQ(opened->host_label, std::filesystem::canonical(folder_.path()).string());
  EXPECT_EQ(opened->sqlite_version, sqlite3_libversion());
  EXPECT_TRUE(opened->locked);
  const auto blank = run([&]() { return open_sqlite_session("  ", false); });
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error().message(), "Choose a valid SQLite database file.");
}

}  // namespace
}  // namespace ondrel::sqlite
