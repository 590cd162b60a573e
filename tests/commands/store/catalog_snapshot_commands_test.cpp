// Dropping saved catalog views through the commands.

#include <gtest/gtest.h>

#include "../support/store_command_fixture.hpp"
#include "core/store/catalog_snapshots.hpp"

namespace ondrel::commands::testing {
namespace {

using CatalogSnapshotCommands = StoreCommands;

TEST_F(CatalogSnapshotCommands, DeleteDropsOneConnectionsViewAndClearDropsAll) {
  start_and_publish();
  ASSERT_TRUE(store().seed_sample_profile(folder_.dir.path() / "sample.db"));
  const std::string sample = text("SELECT id FROM connection_profiles");
  ASSERT_TRUE(store::save_catalog_snapshot(store(), {sample, R"({"schemas":[]})"}));
  ASSERT_EQ(count("SELECT COUNT(*) FROM catalog_snapshots"), 1);

  auto other = call("delete_catalog_snapshot", {{"profileId", "another-profile"}});
  ASSERT_TRUE(other.resolved) << other.value.dump();  // no snapshot is not an error
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_snapshots"), 1);
  auto deleted = call("delete_catalog_snapshot", {{"profileId", sample}});
  ASSERT_TRUE(deleted.resolved);
  EXPECT_EQ(deleted.value, nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_snapshots"), 0);

  ASSERT_TRUE(store::save_catalog_snapshot(store(), {sample, "{}"}));
  auto cleared = call("clear_catalog_snapshots");
  ASSERT_TRUE(cleared.resolved);
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_snapshots"), 0);
  EXPECT_EQ(call("delete_catalog_snapshot", Json::object()).value,
            "invalid args `profileId` for command `delete_catalog_snapshot`: command delete_catalog_snapshot missing "
            "required key profileId");
}

}  // namespace
}  // namespace ondrel::commands::testing
