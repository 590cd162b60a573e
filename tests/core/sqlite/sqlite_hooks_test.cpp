// Progress callbacks stop real statements and go away cleanly; each hook's state lives exactly as
// long as the hook.

#include <gtest/gtest.h>

#include <memory>

#include "core/sqlite/sqlite_file_open.hpp"
#include "core/sqlite/sqlite_hooks.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite {
namespace {

using testing::make_database;
using testing::run_code;

constexpr const char* kEndless = "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT max(n) FROM c";

class ProgressHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.path() / "p.db";
    make_database(path_, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    auto opened = open_sqlite_file(path_, SqliteOpenMode::reader);
    ASSERT_TRUE(opened.has_value());
    connection_ = std::move(*opened);
  }
  test_support::TempFolder folder_;
  std::filesystem::path path_;
  SqliteConnection connection_;
};

TEST_F(ProgressHooks, EachDeadlineFormStopsAnEndlessStatementAndRemovalLeavesTheConnectionUsable) {
  const auto soon = Clock::now() + std::chrono::milliseconds(20);
  auto shared = std::make_shared<runtime::SharedDeadline>(std::chrono::milliseconds(20));
  const ProgressCheck checks[] = {deadline_interrupt(soon), strict_deadline_interrupt(soon),
                                  elapsed_limit_interrupt(Clock::now(), std::chrono::milliseconds(20)),
                                  shared_deadline_interrupt(shared)};
  for (const auto& check : checks) {
    ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, check).has_value());
    EXPECT_EQ(run_code(connection_.get(), kEndless), SQLITE_INTERRUPT);
    remove_progress_callback(connection_.get());
    EXPECT_EQ(store::query_int(connection_.get(), "SELECT count(*) FROM t").value_or(-1), 1);
  }
}

TEST(ProgressChecks, AnswerByTheirDeadlines) {
  const auto now = Clock::now();
  const auto later = now + std::chrono::hours(1);
  const auto earlier = now - std::chrono::hours(1);
  EXPECT_FALSE(deadline_interrupt(later)());
  EXPECT_TRUE(deadline_interrupt(earlier)());
  EXPECT_FALSE(strict_deadline_interrupt(later)());
  EXPECT_TRUE(strict_deadline_interrupt(earlier)());
  EXPECT_FALSE(elapsed_limit_interrupt(now, std::chrono::hours(1))());
  EXPECT_TRUE(elapsed_limit_interrupt(earlier, std::chrono::minutes(1))());
  // A start that lies ahead counts as no time elapsed.
  EXPECT_FALSE(elapsed_limit_interrupt(later, std::chrono::nanoseconds(1))());
  EXPECT_TRUE(elapsed_limit_interrupt(later, std::chrono::nanoseconds(0))());
  auto shared = std::make_shared<runtime::SharedDeadline>(std::chrono::hours(1));
  const auto check = shared_deadline_interrupt(shared);
  EXPECT_FALSE(check());
  shared->extend(-std::chrono::hours(1));  // the owner moves the deadline; the check reads it anew
  EXPECT_TRUE(check());
}

TEST_F(ProgressHooks, ReplacingRemovingOrClosingReleasesTheHookState) {
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> alive = token;
  ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, [token] { return false; }).has_value());
  token.reset();
  EXPECT_FALSE(alive.expired());
  ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, [] { return false; }).has_value());
  EXPECT_TRUE(alive.expired());

  auto again = std::make_shared<int>(0);
  const std::weak_ptr<int> alive_again = again;
  ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, [again] { return false; }).has_value());
  again.reset();
  remove_progress_callback(connection_.get());
  EXPECT_TRUE(alive_again.expired());

  auto capture = std::make_shared<SqliteWriteCapture>();
  const std::weak_ptr<SqliteWriteCapture> capture_alive = capture;
  ASSERT_TRUE(install_write_capture_authorizer(connection_.get(), capture).has_value());
  capture.reset();
  EXPECT_FALSE(capture_alive.expired());
  ASSERT_TRUE(install_editor_authorizer(connection_.get(), true).has_value());
  EXPECT_TRUE(capture_alive.expired());

  auto last = std::make_shared<int>(0);
  const std::weak_ptr<int> last_alive = last;
  ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, [last] { return false; }).has_value());
  last.reset();
  connection_.close();
  EXPECT_TRUE(last_alive.expired());
}

TEST_F(ProgressHooks, AFaultInsideACheckLetsTheStatementGoOn) {
  int calls = 0;
  ASSERT_TRUE(install_progress_callback(connection_.get(), 1, [&calls]() -> bool {
                ++calls;
                throw std::runtime_error("fault");
              }).has_value());
  EXPECT_EQ(store::query_int(connection_.get(), "SELECT count(*) FROM t").value_or(-1), 1);
  EXPECT_GT(calls, 0);
  remove_progress_callback(connection_.get());
}

TEST_F(ProgressHooks, ScopedRemovalRunsWhateverTheStatementsDid) {
  {
    ASSERT_TRUE(install_progress_callback(connection_.get(), 1000, deadline_interrupt(Clock::now())).has_value());
    ScopedProgressCallback remove_after(connection_.get());
    EXPECT_EQ(run_code(connection_.get(), kEndless), SQLITE_INTERRUPT);
  }
  EXPECT_EQ(run_code(connection_.get(), "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 100000) SELECT max(n) FROM c"),
            SQLITE_OK);
}

}  // namespace
}  // namespace ondrel::sqlite
