// The settings row and catalog snapshots on a real store.

#include <gtest/gtest.h>

#include "core/store/catalog_snapshots.hpp"
#include "core/store/settings_row.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::StoreFolder;

struct OpenStore {
  StoreFolder folder;
  std::shared_ptr<ProfileStore> store;
  OpenStore() {
    auto started = testing::start(folder);
    EXPECT_TRUE(started.store.has_value());
    store = *started.store;
  }
  void exec(const std::string& sql) {
    auto lock = store->ensure_usable();
    testing::exec(lock->connection(), sql);
  }
  std::int64_t count(const std::string& sql) {
    auto lock = store->ensure_usable();
    return testing::int_of(lock->connection(), sql);
  }
  void add_profile(const std::string& id) {
    exec("INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order)"
         " SELECT '" + id + "', id, 'Name " + id + "', 'blue', 'postgresql', 'db.local', 5432, 'shop', 'me', 'prefer',"
         " 5, 0, 0 FROM environments");
  }
};

TEST(SettingsRow, DefaultsUntilSavedThenTheSavedDocument) {
  OpenStore open;
  auto loaded = load_settings(*open.store);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, SettingsDocument::defaults());
  EXPECT_EQ(loaded->version, 4u);

  SettingsDocument changed;
  changed.connectionsSafety.applicationName = "Nightly reports";
  auto saved = save_settings(*open.store, changed);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, changed);
  EXPECT_EQ(*load_settings(*open.store), changed);
  EXPECT_EQ(open.count("SELECT version FROM application_settings WHERE id = 1"), 4);
  ASSERT_TRUE(save_settings(*open.store, SettingsDocument::defaults()).has_value());
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM application_settings"), 1);
  EXPECT_EQ(*load_settings(*open.store), SettingsDocument::defaults());
}

TEST(SettingsRow, PayloadThatIsNotJsonLoadsAsDefaultsAndStaysUntilTheNextSave) {
  OpenStore open;
  open.exec("INSERT INTO application_settings (id, version, payload_json) VALUES (1, 4, '{not json')");
  auto loaded = load_settings(*open.store);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, SettingsDocument::defaults());
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM application_settings WHERE payload_json = '{not json'"), 1);
}

TEST(CatalogSnapshots, SavedSnapshotComesBackWhileTheIdentityHolds) {
  OpenStore open;
  open.add_profile("p1");
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p1", R"({"schemas":[]})"}).has_value());
  auto loaded = load_catalog_snapshot(*open.store, "p1");
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ((*loaded)->payload_json, R"({"schemas":[]})");
  EXPECT_EQ((*loaded)->database_name, "shop");
  EXPECT_EQ((*loaded)->saved_at.size(), 24u);  // 2026-01-01T00:00:00.000Z
  EXPECT_EQ((*loaded)->saved_at.back(), 'Z');
  EXPECT_EQ(json::to_compact_text_lossy((*loaded)->to_json()),
            R"({"profileId":"p1","databaseName":"shop","payloadJson":"{\"schemas\":[]}","savedAt":")" +
                (*loaded)->saved_at + "\"}");

  // A new name keeps the snapshot; a new host makes it stale, and the load removes it.
  open.exec("UPDATE connection_profiles SET custom_name = 'Renamed' WHERE id = 'p1'");
  EXPECT_TRUE(load_catalog_snapshot(*open.store, "p1")->has_value());
  open.exec("UPDATE connection_profiles SET host = 'db2.local' WHERE id = 'p1'");
  auto stale = load_catalog_snapshot(*open.store, "p1");
  ASSERT_TRUE(stale.has_value());
  EXPECT_FALSE(stale->has_value());
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM catalog_snapshots"), 0);
}

TEST(CatalogSnapshots, IdentityTellsStorageClassesApart) {
  OpenStore open;
  open.add_profile("p1");
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p1", "{}"}).has_value());
  // The same digits stored as text are another identity.
  open.exec("UPDATE connection_profiles SET ssh_port = '22' WHERE id = 'p1'");
  const auto before = open.count("SELECT COUNT(*) FROM catalog_snapshots");
  open.exec("UPDATE connection_profiles SET ssh_port = NULL WHERE id = 'p1'");
  EXPECT_EQ(before, 1);
  EXPECT_TRUE(load_catalog_snapshot(*open.store, "p1")->has_value());
  open.exec("UPDATE connection_profiles SET ssh_port = 22 WHERE id = 'p1'");
  EXPECT_FALSE(load_catalog_snapshot(*open.store, "p1")->has_value());
}

TEST(CatalogSnapshots, InputFaultsAndMissingProfiles) {
  OpenStore open;
  open.add_profile("p1");
  const std::string at_limit = "\"" + std::string(kMaxCatalogSnapshotBytes - 2, 'x') + "\"";
  struct Case {
    const char* name;
    SaveCatalogSnapshotRequest request;
    std::optional<AppError> expected;
  };
  const std::vector<Case> cases = {
      {"blank id", {" \t", "{}"}, invalid_application_metadata()},
      {"trailing text", {"p1", "{} x"}, invalid_application_metadata()},
      {"not JSON", {"p1", "{"}, invalid_application_metadata()},
      {"one byte over the limit", {"p1", at_limit + " "}, invalid_application_metadata()},
      {"exactly at the limit", {"p1", at_limit}, std::nullopt},
      {"trailing white space", {"p1", "{}  \n"}, std::nullopt},
      {"deleted profile", {"gone", "{}"}, profile_not_found()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = save_catalog_snapshot(*open.store, c.request);
    if (c.expected) {
      ASSERT_FALSE(saved.has_value());
      EXPECT_EQ(saved.error(), *c.expected);
    } else {
      EXPECT_TRUE(saved.has_value());
    }
  }
  auto missing = load_catalog_snapshot(*open.store, "gone");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
}

TEST(CatalogSnapshots, SecondSaveReplacesDeleteAndClearRemove) {
  OpenStore open;
  open.add_profile("p1");
  open.add_profile("p2");
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p1", "[1]"}).has_value());
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p1", "[2]"}).has_value());
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p2", "[3]"}).has_value());
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM catalog_snapshots WHERE profile_id = 'p1'"), 1);
  EXPECT_EQ((*load_catalog_snapshot(*open.store, "p1"))->payload_json, "[2]");
  ASSERT_TRUE(delete_catalog_snapshot(*open.store, "p1").has_value());
  EXPECT_FALSE(load_catalog_snapshot(*open.store, "p1")->has_value());
  EXPECT_TRUE(load_catalog_snapshot(*open.store, "p2")->has_value());
  // Deleting the profile takes its snapshot along.
  open.exec("DELETE FROM connection_profiles WHERE id = 'p2'");
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM catalog_snapshots"), 0);
  ASSERT_TRUE(save_catalog_snapshot(*open.store, {"p1", "[4]"}).has_value());
  ASSERT_TRUE(clear_catalog_snapshots(*open.store).has_value());
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM catalog_snapshots"), 0);
}

}  // namespace
}  // namespace ondrel::store
