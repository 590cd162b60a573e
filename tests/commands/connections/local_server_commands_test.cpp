// "probe_local_database_servers" through the dispatcher. What it finds depends on the machine, so
// these tests check the argument handling and the shape of the answer; finding servers is tested
// against real and stand-in servers in the core tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../support/headless_commands.hpp"

namespace ondrel::commands::testing {
namespace {

class ProbeLocalServers : public HeadlessCommands {};

TEST_F(ProbeLocalServers, SkippingEveryPortAnswersAnEmptyList) {
  auto answer = call("probe_local_database_servers", Json{{"skipPorts", {5432, 5433, 3306, 3307, 1433}}});
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value, Json::array());
}

TEST_F(ProbeLocalServers, AnswerListsKnownEnginesOnCandidatePortsInTableOrder) {
  auto answer = call("probe_local_database_servers", Json{{"skipPorts", Json::array()}});
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  ASSERT_TRUE(answer.value.is_array());
  const std::vector<int> order = {5432, 5433, 3306, 3307, 1433};
  const std::set<std::string> engines = {"postgresql", "mysql", "mariadb", "sqlserver"};
  std::ptrdiff_t last = -1;
  for (const auto& server : answer.value) {
    ASSERT_EQ(server.size(), 2u) << server.dump();
    EXPECT_EQ(server.begin().key(), "engine");
    EXPECT_TRUE(engines.count(server["engine"].get<std::string>())) << server.dump();
    const auto at = std::find(order.begin(), order.end(), server["port"].get<int>()) - order.begin();
    ASSERT_LT(at, 5) << server.dump();
    EXPECT_GT(at, last) << "out of table order: " << answer.value.dump();
    last = at;
  }
}

TEST_F(ProbeLocalServers, MalformedSkipPortsAreRefused) {
  struct Case {
    Json payload;
    std::string detail;
  };
  const Case cases[] = {
      {Json::object(), "command probe_local_database_servers missing required key skipPorts"},
      {Json{{"skipPorts", {5432, 70000}}}, "invalid value: integer `70000`, expected u16"},
      {Json{{"skipPorts", "5432"}}, R"(invalid type: string "5432", expected a sequence)"},
      {Json{{"skipPorts", {-1}}}, "invalid value: integer `-1`, expected u16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto answer = call("probe_local_database_servers", c.payload);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, invalid_args("probe_local_database_servers", "skipPorts", c.detail));
  }
}

}  // namespace
}  // namespace ondrel::commands::testing
