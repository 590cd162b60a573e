// The workspace tree on a real store.

#include <gtest/gtest.h>

#include "../store/store_test_support.hpp"
#include "core/profiles/workspace_operations.hpp"

namespace ondrel::profiles {
namespace {

struct OpenStore {
  store::testing::StoreFolder folder;
  std::shared_ptr<store::ProfileStore> store;
  OpenStore() {
    auto started = store::testing::start(folder);
    EXPECT_TRUE(started.store.has_value());
    store = *started.store;
  }
  void exec(const std::string& sql) {
    auto lock = store->ensure_usable();
    store::testing::exec(lock->connection(), sql);
  }
  std::string text(const std::string& sql) {
    auto lock = store->ensure_usable();
    return store::testing::text_of(lock->connection(), sql);
  }
  std::int64_t count(const std::string& sql) {
    auto lock = store->ensure_usable();
    return store::testing::int_of(lock->connection(), sql);
  }
  void add_profile(const std::string& id, const std::string& env, const std::string& name) {
    exec("INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order) VALUES ('" + id +
         "', '" + env + "', '" + name + "', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, 0)");
  }
};

ErrorCode code_of(const Expected<WorkspaceTree, AppError>& result) {
  EXPECT_FALSE(result);
  return result ? ErrorCode::invalid_profile_input : result.error().code();
}

std::vector<std::string> names(const WorkspaceTree& tree) {
  std::vector<std::string> out;
  for (const auto& w : tree.workspaces) out.push_back(w.name);
  return out;
}

TEST(WorkspaceOperations, CreateRenameRecolourReorderDelete) {
  OpenStore open;
  auto created = create_workspace(*open.store, {"  Staging  ", "emerald"});
  ASSERT_TRUE(created);
  EXPECT_EQ(names(*created), (std::vector<std::string>{"Local", "Staging"}));
  EXPECT_EQ(code_of(create_workspace(*open.store, {"staging", "blue"})), ErrorCode::duplicate_workspace_name);
  EXPECT_EQ(code_of(create_workspace(*open.store, {"X", "Emerald"})), ErrorCode::invalid_profile_input);
  EXPECT_EQ(code_of(create_workspace(*open.store, {"X", "slate-soft"})), ErrorCode::invalid_profile_input);
  EXPECT_EQ(code_of(create_workspace(*open.store, {"  ", "blue"})), ErrorCode::invalid_profile_input);

  const std::string local = created->workspaces[0].id;
  const std::string staging = created->workspaces[1].id;
  ASSERT_TRUE(update_workspace(*open.store, staging, {"STAGING", "rose"}));  // own name, other case
  EXPECT_EQ(code_of(update_workspace(*open.store, staging, {"local", "rose"})), ErrorCode::duplicate_workspace_name);
  ASSERT_TRUE(update_workspace(*open.store, local, {"Local", "violet-soft"}));
  EXPECT_EQ(open.text("SELECT group_concat(DISTINCT color) FROM environments"), "violet-soft");

  auto reordered = reorder_workspaces(*open.store, {staging, local});
  ASSERT_TRUE(reordered);
  EXPECT_EQ(names(*reordered), (std::vector<std::string>{"STAGING", "Local"}));
  EXPECT_EQ(code_of(reorder_workspaces(*open.store, {staging})), ErrorCode::invalid_profile_input);
  EXPECT_EQ(code_of(reorder_workspaces(*open.store, {staging, staging})), ErrorCode::invalid_profile_input);
  EXPECT_EQ(code_of(reorder_workspaces(*open.store, {local, "nope"})), ErrorCode::invalid_profile_input);
  EXPECT_EQ(open.text("SELECT group_concat(name || sort_order, ',') FROM (SELECT * FROM workspaces ORDER BY sort_order)"),
            "STAGING0,Local1");

  const std::string env = open.text("SELECT id FROM environments LIMIT 1");
  open.add_profile("p1", env, "Shop");
  auto ids = workspace_profile_ids(*open.store, local);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::string>{"p1"}));

  int trims = 0;
  open.store->history_inserts_since_trim().store(3);
  auto deleted = delete_workspace(*open.store, local, [&](sqlite3*) -> Expected<void, AppError> { return ++trims, Expected<void, AppError>(); });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(trims, 1);
  EXPECT_EQ(open.store->history_inserts_since_trim().load(), 0u);
  EXPECT_EQ(names(*deleted), (std::vector<std::string>{"STAGING"}));
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM connection_profiles"), 0);
  EXPECT_EQ(code_of(delete_workspace(*open.store, local)), ErrorCode::invalid_profile_input);
  ASSERT_TRUE(delete_workspace(*open.store, staging));
  EXPECT_TRUE(load_all_profiles(*open.store)->empty());
}

TEST(WorkspaceOperations, MovingEnvironmentsAndProfiles) {
  OpenStore open;
  auto tree = create_workspace(*open.store, {"Other", "amber"});
  ASSERT_TRUE(tree);
  const std::string local = tree->workspaces[0].id;
  const std::string other = tree->workspaces[1].id;
  const std::string dev = tree->workspaces[0].environments[0].id;
  open.add_profile("p1", dev, "Shop");

  // The profile lands in a new environment of the same name and classification in the target.
  auto moved = move_profile(*open.store, "p1", other, std::nullopt);
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->workspaces[1].environments.size(), 1u);
  EXPECT_EQ(moved->workspaces[1].environments[0].name, "Development");
  EXPECT_EQ(moved->workspaces[1].environments[0].classification, "development");
  EXPECT_EQ(moved->workspaces[1].environments[0].connections.at(0).id, "p1");
  EXPECT_TRUE(moved->workspaces[0].environments[0].connections.empty());  // the old one stays, empty

  open.add_profile("p2", dev, "SHOP");
  EXPECT_EQ(code_of(move_profile(*open.store, "p2", other, std::nullopt)), ErrorCode::duplicate_profile_name);
  EXPECT_EQ(code_of(move_profile(*open.store, "nope", other, std::nullopt)), ErrorCode::profile_not_found);
  EXPECT_EQ(code_of(move_profile(*open.store, "p2", other, dev)), ErrorCode::invalid_profile_input);
  ASSERT_TRUE(move_profile(*open.store, "p2", local, dev));  // its own environment: no change

  // Moving the Development environment into a workspace that has one is refused.
  EXPECT_EQ(code_of(move_environment(*open.store, dev, other)), ErrorCode::duplicate_environment_name);
  ASSERT_TRUE(move_environment(*open.store, dev, local));
  open.exec("UPDATE environments SET name = 'Old' WHERE id = '" + dev + "'");
  auto env_moved = move_environment(*open.store, dev, other);
  ASSERT_TRUE(env_moved);
  EXPECT_EQ(open.text("SELECT color || sort_order FROM environments WHERE id = '" + dev + "'"), "amber1");

  ASSERT_TRUE(delete_profile(*open.store, "p2"));
  EXPECT_EQ(code_of(delete_profile(*open.store, "p2")), ErrorCode::profile_not_found);
  auto all = load_all_profiles(*open.store);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].id, "p1");
}

}  // namespace
}  // namespace ondrel::profiles
