// The address race with scripted attempts: which attempt wins, which error is reported, when the
// next address starts, and that no attempt outlives the race.
#include "core/address_race/race_connect.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <asio/steady_timer.hpp>

#include "../../support/run_async.hpp"

namespace ondrel::address_race {
namespace {

using asio::ip::make_address;

// How a scripted address answers: a connection (its number), an error, or nothing until the race
// cancels it.
struct Script {
  std::optional<int> connection;
  std::optional<ErrorCode> error;
  Clock::duration after{};  // how long the attempt takes before it answers
};

struct Record {
  std::vector<std::string> started;  // in start order
  std::map<std::string, Clock::time_point> start_time;
  std::vector<std::string> cancelled;
  int running = 0;
};

Attempt<int> scripted(std::map<std::string, Script> scripts, std::shared_ptr<Record> record) {
  return [scripts, record](asio::ip::address address, Limits limits) -> asio::awaitable<Expected<int, AppError>> {
    const std::string name = address.to_string();
    record->started.push_back(name);
    record->start_time[name] = Clock::now();
    ++record->running;
    const Script script = scripts.at(name);
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const bool answers = script.connection || script.error;
    timer.expires_at(answers ? Clock::now() + script.after : Clock::time_point::max());
    const auto subscription = limits.cancel.subscribe([&timer] { timer.cancel(); });
    asio::error_code ignored;
    auto token = asio::redirect_error(asio::use_awaitable, ignored);
    co_await timer.async_wait(token);
    limits.cancel.unsubscribe(subscription);
    --record->running;
    if (limits.cancel.is_cancelled()) {
      record->cancelled.push_back(name);
      co_return Unexpected(AppError::of(ErrorCode::connection_unavailable));
    }
    if (script.connection) co_return *script.connection;
    co_return Unexpected(AppError::of(*script.error));
  };
}

Expected<int, AppError> race(AddressList addresses, std::map<std::string, Script> scripts,
                             std::shared_ptr<Record> record, Clock::duration limit = std::chrono::seconds(30)) {
  std::optional<Expected<int, AppError>> outcome;
  ondrel::testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    auto attempt = scripted(scripts, record);
    const Limits limits = Limits::within(limit);
    auto result = co_await race_connect<int>(addresses, limits, attempt);
    outcome.emplace(std::move(result));
  });
  return std::move(*outcome);
}

const Script refused{std::nullopt, ErrorCode::connection_refused, {}};
const Script timed_out{std::nullopt, ErrorCode::connection_timeout, {}};
const Script silent{};
Script connects(int n, Clock::duration after = {}) { return Script{n, std::nullopt, after}; }

TEST(AddressRace, FirstAddressThatConnectsWinsAndRetryableFailuresAreNotReported) {
  struct Case {
    const char* what;
    std::map<std::string, Script> scripts;
    int winner;
    std::vector<std::string> started;
  };
  const std::vector<Case> cases = {
      {"first answers", {{"::1", connects(1)}, {"127.0.0.1", connects(2)}}, 1, {"::1"}},
      {"refused, then the next connects", {{"::1", refused}, {"127.0.0.1", connects(2)}}, 2, {"::1", "127.0.0.1"}},
      {"timed out, then the next connects", {{"::1", timed_out}, {"127.0.0.1", connects(2)}}, 2, {"::1", "127.0.0.1"}},
      {"silent, then the next connects",
       {{"::1", silent}, {"127.0.0.1", connects(2)}},
       2,
       {"::1", "127.0.0.1"}},
  };
  for (const auto& c : cases) {
    auto record = std::make_shared<Record>();
    auto result = race({make_address("::1"), make_address("127.0.0.1")}, c.scripts, record);
    ASSERT_TRUE(result) << c.what << ": " << result.error().message();
    EXPECT_EQ(*result, c.winner) << c.what;
    EXPECT_EQ(record->started, c.started) << c.what;
    EXPECT_EQ(record->running, 0) << c.what << ": an attempt outlived the race";
  }
}

TEST(AddressRace, SilentAttemptIsCancelledWhenAnotherWins) {
  auto record = std::make_shared<Record>();
  auto result = race({make_address("::1"), make_address("127.0.0.1")}, {{"::1", silent}, {"127.0.0.1", connects(7)}},
                     record);
  ASSERT_TRUE(result);
  EXPECT_EQ(record->cancelled, std::vector<std::string>{"::1"});
  // The second address waited for its stagger: nothing had failed to let it start sooner.
  EXPECT_GE(record->start_time["127.0.0.1"] - record->start_time["::1"], kAttemptStagger);
}

TEST(AddressRace, RefusalStartsTheNextAddressWithoutWaitingForTheStagger) {
  auto record = std::make_shared<Record>();
  auto result =
      race({make_address("::1"), make_address("127.0.0.1")}, {{"::1", refused}, {"127.0.0.1", connects(2)}}, record);
  ASSERT_TRUE(result);
  // Without the early start the second address could not begin before the stagger had passed.
  EXPECT_LT(record->start_time["127.0.0.1"] - record->start_time["::1"], kAttemptStagger);
}

TEST(AddressRace, FinalErrorEndsTheRaceAtOnce) {
  auto record = std::make_shared<Record>();
  const Script wrong_password{std::nullopt, ErrorCode::connection_authentication_failed, {}};
  auto result = race({make_address("::1"), make_address("127.0.0.1")},
                     {{"::1", wrong_password}, {"127.0.0.1", connects(2)}}, record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::connection_authentication_failed);
  EXPECT_EQ(record->started, std::vector<std::string>{"::1"});
}

TEST(AddressRace, AllRetryableFailuresReportTheFirst) {
  auto record = std::make_shared<Record>();
  auto result = race({make_address("::1"), make_address("127.0.0.1"), make_address("127.0.0.2")},
                     {{"::1", timed_out}, {"127.0.0.1", refused}, {"127.0.0.2", refused}}, record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::connection_timeout);
  EXPECT_EQ(result.error().message(), "The connection attempt timed out.") << "no tried list on this end";
  EXPECT_EQ(record->started.size(), 3u);
}

TEST(AddressRace, OneRefusedAddressGivesItsErrorWithoutTheTriedList) {
  auto record = std::make_shared<Record>();
  auto result = race({make_address("192.0.2.5")}, {{"192.0.2.5", refused}}, record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), AppError::of(ErrorCode::connection_refused));
}

TEST(AddressRace, DeadlineNamesTheStartedAddressesInStartOrder) {
  auto record = std::make_shared<Record>();
  auto result = race({make_address("2001:db8::5"), make_address("192.0.2.5"), make_address("2001:db8::6")},
                     {{"2001:db8::5", silent}, {"192.0.2.5", silent}, {"2001:db8::6", silent}}, record,
                     std::chrono::milliseconds(1500));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::connection_timeout);
  EXPECT_EQ(result.error().message(),
            "The connection attempt timed out. Tried 2001:db8::5, 192.0.2.5 and 2001:db8::6.");
  EXPECT_EQ(record->cancelled.size(), 3u);
  EXPECT_EQ(record->running, 0);
}

TEST(AddressRace, ConnectionReadyWhenTheDeadlinePassesStillWins) {
  // The attempt and the deadline fire in the same turn of a stalled loop: the result is looked at
  // first. Stalling the executor past both makes the two ready together.
  std::optional<Expected<int, AppError>> outcome;
  ondrel::testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    const Limits limits = Limits::within(std::chrono::milliseconds(100));
    const Deadline race_deadline = limits.deadline;
    Attempt<int> attempt = [executor, race_deadline](asio::ip::address,
                                                     Limits) -> asio::awaitable<Expected<int, AppError>> {
      asio::steady_timer timer(executor);
      timer.expires_after(std::chrono::milliseconds(50));
      co_await timer.async_wait(asio::use_awaitable);
      // Keep the thread until the race's deadline has passed as well, then answer: both are
      // ready when the race next looks.
      while (!race_deadline.expired()) std::this_thread::yield();
      co_return 42;
    };
    const AddressList one{make_address("127.0.0.1")};
    auto result = co_await race_connect<int>(one, limits, attempt);
    outcome.emplace(std::move(result));
  });
  ASSERT_TRUE(*outcome) << outcome->error().message();
  EXPECT_EQ(**outcome, 42);
}

TEST(AddressRace, EmptyListIsUnavailable) {
  auto record = std::make_shared<Record>();
  auto result = race({}, {}, record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), AppError::of(ErrorCode::connection_unavailable));
}

TEST(AddressRace, CallerTokenStopsTheRaceAndItsAttempts) {
  auto record = std::make_shared<Record>();
  std::optional<Expected<int, AppError>> outcome;
  ondrel::testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    CancelToken token;
    asio::steady_timer later(executor);
    later.expires_after(std::chrono::milliseconds(20));
    later.async_wait([token](const asio::error_code&) { token.cancel(); });
    auto attempt = scripted({{"::1", silent}}, record);
    const Limits limits{Deadline::never(), token};
    const AddressList one{make_address("::1")};
    auto result = co_await race_connect<int>(one, limits, attempt);
    outcome.emplace(std::move(result));
  });
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().code(), ErrorCode::connection_unavailable);
  EXPECT_EQ(record->cancelled, std::vector<std::string>{"::1"});
}

}  // namespace
}  // namespace ondrel::address_race
