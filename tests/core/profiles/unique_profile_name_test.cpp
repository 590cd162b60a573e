// Import naming: the name, then "Name 2" .. "Name 1000", against a real store.

#include <gtest/gtest.h>

#include <set>

#include "../store/store_test_support.hpp"
#include "core/profiles/unique_profile_name.hpp"

namespace ondrel::profiles {
namespace {

TEST(UniqueProfileName, CollisionsTable) {
  struct Case {
    const char* name;
    std::set<std::string> taken;  // lower-case: the store compares without case
    std::string wanted;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"free name as is", {}, "  Orders ", "Orders"},
      {"taken gives 2", {"orders"}, "Orders", "Orders 2"},
      {"taken and 2 taken gives 3", {"orders", "orders 2"}, "Orders", "Orders 3"},
      {"gap is filled", {"orders", "orders 3"}, "Orders", "Orders 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto name = unique_profile_name(c.wanted, [&](const std::string& candidate) -> std::optional<bool> {
      std::string lower = candidate;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return c.taken.count(lower) > 0;
    });
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, c.expected);
  }
  int asked = 0;
  auto full = unique_profile_name("Orders", [&](const std::string&) -> std::optional<bool> { return ++asked, true; });
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code(), ErrorCode::duplicate_profile_name);
  EXPECT_EQ(asked, 1000);
}

TEST(UniqueProfileName, AgainstTheStoreIgnoringCaseAndOtherEnvironments) {
  store::testing::StoreFolder folder;
  auto started = store::testing::start(folder);
  ASSERT_TRUE(started.store);
  auto lock = (*started.store)->ensure_usable();
  ASSERT_TRUE(lock);
  sqlite3* db = lock->connection();
  const std::string env = store::testing::text_of(db, "SELECT id FROM environments LIMIT 1");
  store::testing::exec(db, "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) "
                           "SELECT 'other-env', workspace_id, 'Other', 'custom', 'emerald', 1 FROM environments");
  auto add = [&](const std::string& id, const std::string& env_id, const std::string& name) {
    store::testing::exec(db,
                         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host,"
                         " port, database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order)"
                         " VALUES ('" + id + "', '" + env_id + "', '" + name +
                             "', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, 0)");
  };
  add("p1", env, "ORDERS");
  add("p2", env, "orders 2");
  add("p3", "other-env", "Orders 3");
  EXPECT_EQ(*unique_profile_name_in(db, env, "Orders"), "Orders 3");
  EXPECT_EQ(*unique_profile_name_in(db, "other-env", "Orders"), "Orders");
  EXPECT_EQ(*unique_profile_name_in(db, env, "Billing"), "Billing");
}

}  // namespace
}  // namespace ondrel::profiles
