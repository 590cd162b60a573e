// Completion on an editor session's own connection: refused at once while a run holds it, read
// under the editor's lock flag, and the connection free again afterwards whatever happened.

#include <gtest/gtest.h>

#include "core/connections/editor_run_permit.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "core/sqlite_completion/sqlite_editor_completion.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite_completion {
namespace {

using runtime::testing::block_on;

class SqliteEditorCompletion : public ::testing::Test {
 protected:
  connections::EditorSession open_editor(bool locked) {
    const auto path = folder_.path() / "c.db";
    sqlite::testing::make_database(path, "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, name TEXT);");
    profiles::SavedProfile profile;
    profile.id = "p";
    profile.engine = "sqlite";
    profile.database = path.string();
    profile.locked = locked;
    auto opened = block_on(rt_, [&]() { return connector_.open_editor_session(profile); });
    EXPECT_TRUE(opened.has_value());
    return *opened;
  }
  Expected<SqlEditorCompletion, AppError> complete(const connections::EditorSession& session) {
    connections::SqlTransactionIdentity identity{"e", "p", session.session_id()};
    return block_on(rt_, [&]() { return complete_sqlite_editor(session, identity); });
  }

  test_support::TempFolder folder_;
  runtime::Runtime rt_{runtime::RuntimeOptions{2, {}}};
  sqlite::SqliteEngineConnector connector_;
};

TEST_F(SqliteEditorCompletion, LockedAndUnlockedEditorsGetTheirListAndTheConnectionIsFreeAfter) {
  for (const bool locked : {false, true}) {
    const auto session = open_editor(locked);
    const auto answer = complete(session);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(answer->to_json(),
              Json::parse(R"({"identity":{"editorId":"e","profileId":"p","generation":")" + session.session_id() +
                          R"("},"relations":[{"schemaName":"main","name":"t","columns":[)"
                          R"({"name":"id","databaseType":"INTEGER","enumValues":[]},)"
                          R"({"name":"name","databaseType":"TEXT","enumValues":[]}]}]})"));
    EXPECT_TRUE(connections::EditorRunPermit::try_take(session).has_value());
  }
}

TEST_F(SqliteEditorCompletion, ABusyOrDiscardedConnectionIsRefused) {
  const auto session = open_editor(false);
  {
    auto running = connections::EditorRunPermit::try_take(session);
    ASSERT_TRUE(running.has_value());
    const auto busy = complete(session);
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error().code(), ErrorCode::sql_transaction_invalid_state);
    EXPECT_EQ(busy.error().message(), kSqliteEditorRunning);
    running->retire();
  }
  const auto gone = complete(session);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().code(), ErrorCode::sql_transaction_disconnected);
  EXPECT_EQ(gone.error().message(), "The database session is disconnected; transaction state cannot be confirmed.");
  EXPECT_TRUE(connections::EditorRunPermit::try_take(session).has_value());
}

}  // namespace
}  // namespace ondrel::sqlite_completion
