// Streams every row of a 4-column SQLite table through the editor runner into batch messages
// (each batch written as JSON text, acknowledged as the page would), and runs `sqlite3 -csv` on the
// same file into /dev/null for comparison. Prints rows per second for both, their ratio and the
// peak memory.
//   bench_sqlite_stream [rows]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "../support/bench_util.hpp"
#include "core/connections/sql_run_handle.hpp"
#include "core/runtime/runtime.hpp"
#include "core/sqlite/sqlite_editor_run.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/store/sqlite_connection.hpp"

using namespace ondrel;

namespace {

// What the page's run channel does with a batch: one JSON message, then the acknowledgement.
class MessageSink : public sqlite::SqliteResultSink {
 public:
  MessageSink(runtime::Runtime& rt, std::shared_ptr<connections::SqlRunHandle> handle) : rt_(rt), handle_(std::move(handle)) {}
  bool send(sqlite::SqliteResultBatch batch) override {
    Json values = Json::array();
    for (const auto& row : batch.rows) {
      Json cells = Json::array();
      for (const auto& cell : row) cells.push_back(cell.to_json());
      values.push_back(std::move(cells));
    }
    Json columns = Json::array();
    for (const auto& column : batch.columns) columns.push_back(column.to_json());
    Json message = {{"event", "batch"},
                    {"payload", {{"statementId", batch.statement_id}, {"sequence", batch.sequence},
                                 {"columnMetadata", std::move(columns)}, {"values", std::move(values)}}}};
    bytes += message.dump().size();
    rows += batch.rows.size();
    auto handle = handle_;
    const auto sequence = batch.sequence;
    rt_.spawn([handle, sequence]() -> asio::awaitable<void> { co_await handle->acknowledge_batch(sequence); });
    return true;
  }
  std::uint64_t bytes = 0;
  std::uint64_t rows = 0;

 private:
  runtime::Runtime& rt_;
  std::shared_ptr<connections::SqlRunHandle> handle_;
};

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 2'000'000;
  char folder_template[] = "/tmp/ondrel-sqlite-bench.XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return 1;
  const std::filesystem::path folder(folder_template);
  const auto path = folder / "stream.db";
  {
    auto db = store::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) return 1;
    const std::string fill =
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO t SELECT i, 'name ' || i, i * 1.25, CASE WHEN i % 7 = 0 THEN NULL ELSE 'note' END FROM n;";
    if (!store::execute_batch(db->get(), fill)) return 1;
  }

  runtime::Runtime rt(runtime::RuntimeOptions{4, {}});
  profiles::SavedProfile profile;
  profile.id = "bench";
  profile.engine = "sqlite";
  profile.database = path.string();
  sqlite::SqliteEngineConnector connector;
  std::promise<Expected<sqlite::SqliteRunSuccess, sqlite::EditorRunFailure>> answer;
  std::shared_ptr<MessageSink> sink;
  double runner_seconds = 0;
  rt.spawn([&]() -> asio::awaitable<void> {
    auto editor = co_await connector.open_editor_session(profile);
    if (!editor) {
      answer.set_value(Unexpected(sqlite::EditorRunFailure::with_message(std::string(editor.error().message()))));
      co_return;
    }
    auto handle = std::make_shared<connections::SqlRunHandle>(editor->session_id(), *editor, 3,
                                                              connections::RunState::running);
    sink = std::make_shared<MessageSink>(rt, handle);
    sqlite::SqliteRunPlan plan;
    plan.owner = {"bench", editor->session_id()};
    sqlite::SqliteRunStatement statement;
    statement.statement_id = "s1";
    statement.sql = "SELECT * FROM t";
    plan.inputs.statements.push_back(statement);
    plan.writes = {false};
    const auto start = std::chrono::steady_clock::now();
    auto ran = co_await sqlite::run_sqlite_editor_plan(*editor, std::move(plan), handle, sink);
    runner_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    answer.set_value(std::move(ran));
  });
  auto ran = answer.get_future().get();
  if (!ran || sink->rows != static_cast<std::uint64_t>(rows)) {
    std::fprintf(stderr, "runner failed: %s\n", ran ? "row count" : ran.error().message.c_str());
    return 1;
  }

  const std::string command = "sqlite3 -csv " + bench::shell_quote(path.string()) + " 'SELECT * FROM t' > /dev/null";
  const auto cli_start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double cli_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cli_start).count();
  std::filesystem::remove_all(folder);
  if (status != 0) {
    std::fprintf(stderr, "sqlite3 failed (status %d)\n", status);
    return 1;
  }
  const double runner_rate = static_cast<double>(rows) / runner_seconds;
  const double cli_rate = static_cast<double>(rows) / cli_seconds;
  std::printf("rows: %ld, batch messages: %llu (%.1f MiB of JSON)\n", rows,
              static_cast<unsigned long long>(ran->last_sequence), static_cast<double>(sink->bytes) / 1048576.0);
  std::printf("editor runner to batch messages: %.3f s, %.0f rows/s\n", runner_seconds, runner_rate);
  std::printf("sqlite3 -csv > /dev/null:        %.3f s, %.0f rows/s\n", cli_seconds, cli_rate);
  std::printf("ratio runner/sqlite3: %.2f\n", runner_rate / cli_rate);
  std::printf("peak RSS: %ld KiB\n", bench::peak_rss_kib());
  return 0;
}
