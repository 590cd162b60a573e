// Resolving a host into the race's address list, the family interleaving and the tried list.
#include "core/address_race/host_addresses.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/run_async.hpp"

namespace ondrel::address_race {
namespace {

AddressList addresses(const std::vector<std::string>& texts) {
  AddressList list;
  for (const auto& text : texts) list.push_back(asio::ip::make_address(text));
  return list;
}

std::vector<std::string> texts(const AddressList& list) {
  std::vector<std::string> out;
  for (const auto& address : list) out.push_back(address.to_string());
  return out;
}

TEST(HostAddresses, InterleavesFamiliesKeepingTheFirstFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"v6 first, v4 in the middle",
       {"2001:db8::1", "2001:db8::2", "192.0.2.1", "2001:db8::3", "192.0.2.2"},
       {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "2001:db8::3"}},
      {"v4 first", {"192.0.2.1", "192.0.2.2", "2001:db8::1"}, {"192.0.2.1", "2001:db8::1", "192.0.2.2"}},
      {"one family keeps its order", {"192.0.2.3", "192.0.2.1", "192.0.2.2"}, {"192.0.2.3", "192.0.2.1", "192.0.2.2"}},
      {"longer second family", {"::1", "192.0.2.1", "192.0.2.2", "192.0.2.3"}, {"::1", "192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"single", {"::1"}, {"::1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(interleave_address_families(addresses(c.in))), c.out) << c.what;
}

TEST(HostAddresses, TriedListJoinsWithCommasAndAnd) {
  const AppError timeout = AppError::of(ErrorCode::connection_timeout);
  struct Case {
    std::vector<std::string> tried;
    std::string message;
  };
  const Case cases[] = {
      {{}, "The connection attempt timed out."},
      {{"192.0.2.5"}, "The connection attempt timed out. Tried 192.0.2.5."},
      {{"::1", "127.0.0.1"}, "The connection attempt timed out. Tried ::1 and 127.0.0.1."},
      {{"2001:db8::5", "192.0.2.5", "2001:db8::6"},
       "The connection attempt timed out. Tried 2001:db8::5, 192.0.2.5 and 2001:db8::6."},
  };
  for (const auto& c : cases) {
    const AppError error = append_tried_addresses(timeout, addresses(c.tried));
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.code(), ErrorCode::connection_timeout);
  }
}

Expected<AddressList, AppError> resolve(const std::string& host) {
  std::optional<Expected<AddressList, AppError>> outcome;
  ondrel::testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    const Limits limits = Limits::within(std::chrono::seconds(20));
    auto result = co_await resolve_host_addresses(host, 5432, limits);
    outcome.emplace(std::move(result));
  });
  return std::move(*outcome);
}

TEST(HostAddresses, LiteralAddressesNeedNoLookup) {
  for (const std::string literal : {"::1", "127.0.0.1", "2001:db8::7"}) {
    auto result = resolve(literal);
    ASSERT_TRUE(result) << literal;
    EXPECT_EQ(texts(*result), std::vector<std::string>{asio::ip::make_address(literal).to_string()});
  }
}

TEST(HostAddresses, LocalhostResolvesToDistinctLoopbackAddresses) {
  auto result = resolve("localhost");
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_FALSE(result->empty());
  for (std::size_t i = 0; i < result->size(); ++i) {
    EXPECT_TRUE((*result)[i].is_loopback()) << (*result)[i].to_string();
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE((*result)[i], (*result)[j]) << "listed twice";
  }
}

TEST(HostAddresses, UnknownNameIsNameResolutionFailure) {
  auto result = resolve("no-such-host.invalid");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), AppError::of(ErrorCode::connection_name_resolution_failed));
}

}  // namespace
}  // namespace ondrel::address_race
