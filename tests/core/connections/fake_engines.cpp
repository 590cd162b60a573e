#include "fake_engines.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace ondrel::connections::testing {

namespace {

StatementOutcome failure(StatementFailure::Kind kind, std::string message) {
  return Unexpected(StatementFailure{kind, std::move(message)});
}

class FakePostgresClient final : public PostgresClient {
 public:
  explicit FakePostgresClient(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}
  ~FakePostgresClient() override { backend_->close(); }
  bool is_closed() const noexcept override { return backend_->closed(); }
  void abort() noexcept override { backend_->close(); }
  asio::awaitable<StatementOutcome> simple_query(std::string sql, Limits limits) override {
    co_return co_await backend_->run(std::move(sql), std::move(limits));
  }
  // Rows are not played: a query answers no statement, or the failure as the client would give it.
  asio::awaitable<pgwire::Result<pgwire::QueryResult>> query(std::string sql, Limits limits) override {
    auto outcome = co_await backend_->run(std::move(sql), std::move(limits));
    if (outcome) co_return pgwire::QueryResult{};
    const bool server = outcome.error().kind == StatementFailure::Kind::database;
    co_return pgwire::fail(server ? pgwire::ErrorKind::server : pgwire::ErrorKind::io, outcome.error().message);
  }

 private:
  std::shared_ptr<FakeBackend> backend_;
};

class FakePostgresObserver final : public PostgresTransactionObserver {
 public:
  explicit FakePostgresObserver(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}
  bool is_closed() const noexcept override { return false; }
  asio::awaitable<std::optional<SqlTransactionStatus>> observe(Limits) override {
    if (backend_->closed()) co_return std::nullopt;
    const auto status = backend_->server_status.load();
    if (status == SqlTransactionStatus::uncertain) co_return std::nullopt;
    co_return status;
  }
  asio::awaitable<bool> backend_transaction_idle(Limits) override {
    co_return !backend_->closed() && backend_->server_status.load() == SqlTransactionStatus::idle;
  }

 private:
  std::shared_ptr<FakeBackend> backend_;
};

class FakeMysqlConnection final : public MysqlConnection {
 public:
  explicit FakeMysqlConnection(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}
  ~FakeMysqlConnection() override { backend_->close(); }
  std::optional<bool> reported_in_transaction() const noexcept override { return backend_->reported_in_transaction(); }
  SqlTransactionStatus recorded_state_before(std::string_view sql) const override {
    const bool quiet = backend_->reported_in_transaction() == false;
    return quiet && sql == "DO 0" ? SqlTransactionStatus::idle : SqlTransactionStatus::uncertain;
  }
  asio::awaitable<StatementOutcome> execute(std::string sql, Limits limits) override {
    auto outcome = co_await backend_->run(std::move(sql), std::move(limits));
    if (outcome || outcome.error().answered()) backend_->report_status();
    co_return outcome;
  }
  bool is_gone() const noexcept override { return backend_->closed(); }

 private:
  std::shared_ptr<FakeBackend> backend_;
};

class FakeSqlServerClient final : public SqlServerClient {
 public:
  explicit FakeSqlServerClient(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}
  ~FakeSqlServerClient() override { backend_->close(); }
  asio::awaitable<StatementOutcome> execute_batch(std::string sql, Limits limits) override {
    // The rollback statement checks @@TRANCOUNT first: with nothing open it does nothing.
    co_return co_await backend_->run(std::move(sql), std::move(limits));
  }
  asio::awaitable<Expected<SqlServerTransactionCounters, StatementFailure>> read_transaction_counters(
      Limits limits) override {
    std::string probe = "SELECT @@TRANCOUNT, XACT_STATE()";
    auto outcome = co_await backend_->run(probe, std::move(limits));
    if (!outcome) co_return Unexpected(std::move(outcome).error());
    switch (backend_->server_status.load()) {
      case SqlTransactionStatus::idle: co_return SqlServerTransactionCounters{0, 0};
      case SqlTransactionStatus::in_transaction: co_return SqlServerTransactionCounters{1, 1};
      case SqlTransactionStatus::failed_transaction: co_return SqlServerTransactionCounters{1, -1};
      default: co_return SqlServerTransactionCounters{std::nullopt, std::nullopt};
    }
  }
  asio::awaitable<bool> resync() override { co_return backend_->resync_succeeds.load(); }

 private:
  std::shared_ptr<FakeBackend> backend_;
};

class FakeSqliteConnection final : public SqliteConnection {
 public:
  explicit FakeSqliteConnection(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}
  ~FakeSqliteConnection() override { backend_->close(); }
  bool autocommit() const noexcept override {
    return backend_->server_status.load() == SqlTransactionStatus::idle;
  }
  Expected<void, SqliteFailure> execute_batch(const std::string& sql) override {
    FakeBackend::InUse in_use(*backend_);
    const auto reply = backend_->next_reply(sql);
    if (reply == Reply::hang) backend_->block_until_released();
    if (reply != Reply::ok && reply != Reply::hang) {
      return Unexpected(SqliteFailure{backend_->sqlite_failure, backend_->sqlite_failure_discards.load()});
    }
    backend_->apply(sql);
    return {};
  }

 private:
  std::shared_ptr<FakeBackend> backend_;
};

}  // namespace

void FakeBackend::script(std::initializer_list<Reply> replies) {
  std::lock_guard lock(mutex_);
  replies_.insert(replies_.end(), replies.begin(), replies.end());
}

Reply FakeBackend::next_reply(const std::string& sql) {
  std::lock_guard lock(mutex_);
  statements_.push_back(sql);
  if (replies_.empty()) return Reply::ok;
  const auto reply = replies_.front();
  replies_.pop_front();
  return reply;
}

std::vector<std::string> FakeBackend::statements() const {
  std::lock_guard lock(mutex_);
  return statements_;
}

std::optional<bool> FakeBackend::reported_in_transaction() const {
  std::lock_guard lock(mutex_);
  return reported_;
}

void FakeBackend::report_status() {
  const bool in_transaction = server_status.load() != SqlTransactionStatus::idle;
  std::lock_guard lock(mutex_);
  reported_ = in_transaction;
}

void FakeBackend::close() {
  if (!closed_.exchange(true)) closed_signal_.close();
}

void FakeBackend::block_until_released() {
  ++hanging_;
  std::unique_lock lock(block_mutex_);
  block_released_.wait(lock, [this] { return released_; });
  --hanging_;
}

void FakeBackend::release_blocked() {
  {
    std::lock_guard lock(block_mutex_);
    released_ = true;
  }
  block_released_.notify_all();
}

void FakeBackend::apply(const std::string& sql) {
  if (sql.starts_with("BEGIN")) {
    server_status.store(SqlTransactionStatus::in_transaction);
  } else if (sql.starts_with("COMMIT") || sql.starts_with("ROLLBACK") || sql.starts_with("IF @@TRANCOUNT > 0 ROLLBACK")) {
    server_status.store(SqlTransactionStatus::idle);
  }
}

asio::awaitable<StatementOutcome> FakeBackend::hang(Limits limits) {
  using namespace asio::experimental::awaitable_operators;
  ++hanging_;
  struct Leave {
    std::atomic<int>& count;
    ~Leave() { --count; }
  } leave{hanging_};
  asio::steady_timer timer(co_await asio::this_coro::executor, limits.deadline.instant());
  auto closing = closed_signal_.acquire(1);
  auto expiry = timer.async_wait(asio::use_awaitable);
  auto first = co_await (std::move(closing) || std::move(expiry));
  if (first.index() == 1) co_return failure(StatementFailure::Kind::timed_out, "timed out");
  co_return failure(StatementFailure::Kind::connection, kFakeConnectionError);
}

asio::awaitable<StatementOutcome> FakeBackend::run(std::string sql, Limits limits) {
  if (closed()) co_return failure(StatementFailure::Kind::connection, kFakeConnectionError);
  InUse in_use(*this);
  // Give another caller the chance to step in, as a real round trip would.
  auto executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
  switch (next_reply(sql)) {
    case Reply::ok: apply(sql); co_return StatementOutcome();
    case Reply::database_error:
      // An error inside a transaction aborts it, as PostgreSQL does.
      if (server_status.load() == SqlTransactionStatus::in_transaction) {
        server_status.store(SqlTransactionStatus::failed_transaction);
      }
      co_return failure(StatementFailure::Kind::database, kFakeDatabaseError);
    case Reply::connection_error:
      close();
      co_return failure(StatementFailure::Kind::connection, kFakeConnectionError);
    case Reply::timed_out: co_return failure(StatementFailure::Kind::timed_out, "timed out");
    case Reply::hang: co_return co_await hang(std::move(limits));
  }
  co_return StatementOutcome();
}

void FakeConnector::release_opens(std::size_t count) { gate_.add_permits(count); }

asio::awaitable<Expected<CatalogSchemas, AppError>> FakeConnector::list_tables(const SessionRef& session, Limits) {
  const int number = ++listings_;
  if (listings_held_.load()) {
    auto permit = co_await listing_gate_.acquire(1);
    permit->forget();
  }
  CatalogSchemas list{session.profile_id(), session.session_id(), std::to_string(number), {}};
  list.schemas.push_back(CatalogSchema{"main", {CatalogTable{std::to_string(number), CatalogTableKind::table}}});
  co_return list;
}

void FakeConnector::fail_next_open(AppError error) {
  std::lock_guard lock(mutex_);
  next_failure_.emplace(std::move(error));
}

std::shared_ptr<FakeBackend> FakeConnector::backend(const std::string& session_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& backend : backends_) {
    if (backend->session_id() == session_id) return backend;
  }
  return nullptr;
}

std::vector<std::shared_ptr<FakeBackend>> FakeConnector::backends() const {
  std::lock_guard lock(mutex_);
  return backends_;
}

int FakeConnector::open_connections() const {
  std::lock_guard lock(mutex_);
  int open = 0;
  for (const auto& backend : backends_) open += backend->closed() ? 0 : 1;
  return open;
}

asio::awaitable<Expected<std::shared_ptr<FakeBackend>, AppError>> FakeConnector::begin_open() {
  ++started_;
  if (held_.load()) {
    auto permit = co_await gate_.acquire(1);
    permit->forget();
  }
  {
    std::lock_guard lock(mutex_);
    if (next_failure_) {
      auto error = std::move(*next_failure_);
      next_failure_.reset();
      ++finished_;
      co_return Unexpected(std::move(error));
    }
  }
  auto id = new_session_id();
  if (!id) co_return Unexpected(std::move(id).error());
  auto backend = std::make_shared<FakeBackend>(*id);
  {
    std::lock_guard lock(mutex_);
    backends_.push_back(backend);
  }
  ++finished_;
  co_return backend;
}

asio::awaitable<Expected<SessionRef, AppError>> FakeConnector::open_session(const profiles::SavedProfile& profile) {
  auto opened = co_await begin_open();
  if (!opened) co_return Unexpected(std::move(opened).error());
  auto backend = *opened;
  const auto& id = backend->session_id();
  switch (*engine_family_of(profile.engine)) {
    case EngineFamily::postgres:
      co_return SessionRef(std::make_shared<DatabaseSession>(id, profile.id, std::make_shared<FakePostgresClient>(backend)));
    case EngineFamily::mysql:
      co_return SessionRef(std::make_shared<MysqlSession>(id, profile.id, std::make_unique<FakeMysqlConnection>(backend),
                                                          profile.engine == "mariadb"));
    case EngineFamily::sqlite:
      co_return SessionRef(std::make_shared<SqliteSession>(id, profile.id, std::make_unique<FakeSqliteConnection>(backend)));
    case EngineFamily::sqlserver:
      co_return SessionRef(
          std::make_shared<SqlServerSession>(id, profile.id, std::make_unique<FakeSqlServerClient>(backend)));
    case EngineFamily::duckdb: break;
  }
  co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
}

asio::awaitable<Expected<EditorSession, AppError>> FakeConnector::open_editor_session(
    const profiles::SavedProfile& profile) {
  auto opened = co_await begin_open();
  if (!opened) co_return Unexpected(std::move(opened).error());
  auto backend = *opened;
  const auto& id = backend->session_id();
  switch (*engine_family_of(profile.engine)) {
    case EngineFamily::postgres:
      co_return EditorSession(std::make_shared<DatabaseSession>(id, profile.id,
                                                                std::make_shared<FakePostgresClient>(backend),
                                                                std::make_shared<FakePostgresObserver>(backend)));
    case EngineFamily::mysql:
      co_return EditorSession(std::make_shared<MysqlEditorSession>(id, profile.id,
                                                                   std::make_unique<FakeMysqlConnection>(backend),
                                                                   profile.locked));
    case EngineFamily::sqlite:
      co_return EditorSession(std::make_shared<SqliteEditorSession>(id, profile.id,
                                                                    std::make_unique<FakeSqliteConnection>(backend),
                                                                    profile.locked));
    case EngineFamily::sqlserver:
      co_return EditorSession(std::make_shared<SqlServerEditorSession>(id, profile.id,
                                                                       std::make_unique<FakeSqlServerClient>(backend),
                                                                       profile.locked));
    case EngineFamily::duckdb: break;
  }
  co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
}

EngineConnectors fake_connectors(const std::shared_ptr<FakeConnector>& connector) {
  return EngineConnectors{connector, connector, connector, connector};
}

profiles::SavedProfile fake_profile(std::string id, std::string engine, bool locked) {
  profiles::SavedProfile profile;
  profile.id = std::move(id);
  profile.engine = std::move(engine);
  profile.locked = locked;
  return profile;
}

}  // namespace ondrel::connections::testing
