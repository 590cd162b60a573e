#include "core/local_servers/local_server_probe.hpp"

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "base/limits.hpp"
#include "core/local_servers/handshake_recognition.hpp"

namespace ondrel::local_servers {
namespace {

using asio::ip::tcp;

constexpr std::size_t kAddressesPerCandidate = 2;  // 127.0.0.1 and ::1

// What the attempts and the probe share. The attempts hold it too, so an attempt that is still
// unwinding after the probe answered touches nothing that is gone.
class ProbeRun {
 public:
  ProbeRun(asio::any_io_executor executor, std::vector<LocalServerCandidate> candidates)
      : candidates_(std::move(candidates)),
        found_(candidates_.size()),
        attempts_left_(candidates_.size(), kAddressesPerCandidate),
        undecided_(candidates_.size()),
        wake_(executor) {
    sockets_.reserve(candidates_.size() * kAddressesPerCandidate);
    for (std::size_t i = 0; i < candidates_.size() * kAddressesPerCandidate; ++i) sockets_.emplace_back(executor);
  }

  std::size_t attempt_count() const noexcept { return sockets_.size(); }
  tcp::socket& socket(std::size_t attempt) noexcept { return sockets_[attempt]; }
  const LocalServerCandidate& candidate_of(std::size_t attempt) const noexcept {
    return candidates_[attempt / kAddressesPerCandidate];
  }
  tcp::endpoint endpoint_of(std::size_t attempt) const {
    const std::uint16_t port = candidate_of(attempt).port;
    if (attempt % kAddressesPerCandidate == 0) return {asio::ip::address_v4::loopback(), port};
    return {asio::ip::address_v6::loopback(), port};
  }

  // Checked before every socket operation: a closed socket must not be reopened by a connect.
  bool abandoned(std::size_t attempt) const noexcept {
    return stopped_ || found_[attempt / kAddressesPerCandidate].has_value();
  }

  // The first attempt that recognises its engine decides the candidate; its sibling is closed.
  void recognised(std::size_t attempt, std::string_view engine) {
    const std::size_t candidate = attempt / kAddressesPerCandidate;
    if (found_[candidate]) return;
    found_[candidate] = engine;
    for (std::size_t i = 0; i < kAddressesPerCandidate; ++i) close(candidate * kAddressesPerCandidate + i);
    decided();
  }

  void attempt_finished(std::size_t attempt) {
    close(attempt);
    --running_;
    const std::size_t candidate = attempt / kAddressesPerCandidate;
    if (--attempts_left_[candidate] == 0 && !found_[candidate]) decided();
    if (running_ == 0) wake_.cancel();
  }

  void attempt_started() noexcept { ++running_; }
  bool attempts_running() const noexcept { return running_ > 0; }

  // Waits until the deadline, or until every candidate is decided.
  asio::awaitable<void> wait_until(Deadline deadline) {
    wake_.expires_at(deadline.instant());
    asio::error_code ignored;
    auto token = asio::redirect_error(asio::use_awaitable, ignored);
    if (undecided_ > 0) co_await wake_.async_wait(token);
  }

  // Waits for the attempts to unwind after stop(); their sockets are closed, so this is short.
  asio::awaitable<void> wait_for_attempts() {
    while (running_ > 0) {
      wake_.expires_at(Clock::time_point::max());
      asio::error_code ignored;
      auto token = asio::redirect_error(asio::use_awaitable, ignored);
      co_await wake_.async_wait(token);
    }
  }

  void stop() {
    stopped_ = true;
    for (std::size_t i = 0; i < sockets_.size(); ++i) close(i);
  }

  std::vector<LocalDatabaseServer> answer() const {
    std::vector<LocalDatabaseServer> servers;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      if (found_[i]) servers.push_back({*found_[i], candidates_[i].port});
    }
    return servers;
  }

 private:
  void decided() {
    if (--undecided_ == 0) wake_.cancel();
  }
  void close(std::size_t attempt) {
    asio::error_code ignored;
    sockets_[attempt].close(ignored);
  }

  std::vector<LocalServerCandidate> candidates_;
  std::vector<tcp::socket> sockets_;
  std::vector<std::optional<std::string_view>> found_;
  std::vector<std::size_t> attempts_left_;
  std::size_t undecided_;
  std::size_t running_ = 0;
  bool stopped_ = false;
  asio::steady_timer wake_;
};

// Reads exactly `into.size()` bytes; false on an error, a close by the peer or an abandoned attempt.
asio::awaitable<bool> read_exactly(ProbeRun& run, std::size_t attempt, std::span<std::uint8_t> into) {
  if (run.abandoned(attempt)) co_return false;
  asio::error_code error;
  auto token = asio::redirect_error(asio::use_awaitable, error);
  co_await asio::async_read(run.socket(attempt), asio::buffer(into.data(), into.size()), token);
  co_return !error;
}

asio::awaitable<bool> write_all(ProbeRun& run, std::size_t attempt, std::span<const std::uint8_t> bytes) {
  if (run.abandoned(attempt)) co_return false;
  asio::error_code error;
  auto token = asio::redirect_error(asio::use_awaitable, error);
  co_await asio::async_write(run.socket(attempt), asio::buffer(bytes.data(), bytes.size()), token);
  co_return !error;
}

asio::awaitable<std::optional<std::string_view>> probe_postgres(ProbeRun& run, std::size_t attempt) {
  if (!co_await write_all(run, attempt, kPostgresSslRequest)) co_return std::nullopt;
  std::array<std::uint8_t, 1> answer{};
  if (!co_await read_exactly(run, attempt, answer)) co_return std::nullopt;
  co_return engine_from_ssl_answer(answer[0]);
}

asio::awaitable<std::optional<std::string_view>> probe_mysql_family(ProbeRun& run, std::size_t attempt) {
  std::array<std::uint8_t, kMysqlHeaderLength> header{};
  if (!co_await read_exactly(run, attempt, header)) co_return std::nullopt;
  const auto length = mysql_greeting_length(header);
  if (!length) co_return std::nullopt;
  std::array<std::uint8_t, kMysqlGreetingMaxLength> payload{};
  const std::span<std::uint8_t> greeting(payload.data(), *length);
  if (!co_await read_exactly(run, attempt, greeting)) co_return std::nullopt;
  co_return engine_from_mysql_greeting(greeting);
}

asio::awaitable<std::optional<std::string_view>> probe_sqlserver(ProbeRun& run, std::size_t attempt) {
  if (!co_await write_all(run, attempt, kSqlServerPrelogin)) co_return std::nullopt;
  std::array<std::uint8_t, kTdsHeaderLength> header{};
  if (!co_await read_exactly(run, attempt, header)) co_return std::nullopt;
  const auto length = sqlserver_answer_payload_length(header);
  if (!length) co_return std::nullopt;
  std::array<std::uint8_t, kTdsAnswerMaxLength - kTdsHeaderLength> payload{};
  const std::span<std::uint8_t> answer(payload.data(), *length);
  if (!co_await read_exactly(run, attempt, answer)) co_return std::nullopt;
  co_return engine_from_prelogin_answer(answer);
}

asio::awaitable<void> run_attempt(std::shared_ptr<ProbeRun> run, std::size_t attempt) {
  if (run->abandoned(attempt)) co_return;
  asio::error_code error;
  auto token = asio::redirect_error(asio::use_awaitable, error);
  const tcp::endpoint endpoint = run->endpoint_of(attempt);
  co_await run->socket(attempt).async_connect(endpoint, token);
  if (error) co_return;
  std::optional<std::string_view> engine;
  switch (run->candidate_of(attempt).probe) {
    case ServerProbe::postgres: engine = co_await probe_postgres(*run, attempt); break;
    case ServerProbe::mysql_family: engine = co_await probe_mysql_family(*run, attempt); break;
    case ServerProbe::sqlserver: engine = co_await probe_sqlserver(*run, attempt); break;
  }
  if (engine && !run->abandoned(attempt)) run->recognised(attempt, *engine);
}

// Closes every socket however the probe ends, also when its task is cancelled mid-wait.
struct StopOnExit {
  std::shared_ptr<ProbeRun> run;
  ~StopOnExit() { run->stop(); }
};

}  // namespace

asio::awaitable<std::vector<LocalDatabaseServer>> probe_local_database_servers(
    std::vector<LocalServerCandidate> candidates, std::vector<std::uint16_t> skip_ports,
    std::chrono::steady_clock::duration limit) {
  auto chosen = candidates_to_probe(std::move(candidates), skip_ports);
  if (chosen.empty()) co_return std::vector<LocalDatabaseServer>{};
  const Deadline deadline = Deadline::after(limit);
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto run = std::make_shared<ProbeRun>(executor, std::move(chosen));
  const StopOnExit stop_on_exit{run};
  for (std::size_t attempt = 0; attempt < run->attempt_count(); ++attempt) {
    run->attempt_started();
    asio::co_spawn(executor, run_attempt(run, attempt),
                   [run, attempt](std::exception_ptr) { run->attempt_finished(attempt); });
  }
  co_await run->wait_until(deadline);
  run->stop();
  co_await run->wait_for_attempts();
  co_return run->answer();
}

}  // namespace ondrel::local_servers
