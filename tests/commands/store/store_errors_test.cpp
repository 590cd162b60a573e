// Every store command answers the store's own error: the opening error of a store that could not
// be unlocked, and unavailable when the store-open thread ended without a result.

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/store_command_fixture.hpp"

namespace ondrel::commands::testing {
namespace {

struct StoreCall {
  const char* name;
  Json payload;
};

// One call of every command that reaches the store, with arguments that decode.
std::vector<StoreCall> every_store_command() {
  const Json file = {{"rootId", "r"}, {"relativePath", "a.sql"}};
  return {
      {"load_settings", Json::object()},
      {"update_settings", {{"settings", Json::object()}}},
      {"reset_settings", Json::object()},
      {"save_workspace_tab_state", {{"workspaceId", "w"}, {"version", 1}, {"payloadJson", "[]"}}},
      {"load_workspace_tab_state", {{"workspaceId", "w"}}},
      {"attach_sql_root", {{"request", {{"workspaceId", "w"}, {"label", "l"}, {"path", "/tmp"}}}}},
      {"list_sql_roots", {{"workspaceId", "w"}}},
      {"list_sql_files", {{"rootId", "r"}}},
      {"open_sql_file", {{"request", file}}},
      {"create_sql_file", {{"request", file}}},
      {"save_sql_file", {{"request", {{"rootId", "r"}, {"relativePath", "a.sql"}, {"content", ""}}}}},
      {"load_workspace_sql_draft", {{"workspaceId", "w"}}},
      {"save_sql_document", {{"request", {{"documentId", "d"}, {"revision", 1}, {"content", ""}}}}},
      {"delete_catalog_snapshot", {{"profileId", "p"}}},
      {"clear_catalog_snapshots", Json::object()},
      {"activate_secure_storage", Json::object()},
  };
}

using StoreErrors = StoreCommands;

TEST_F(StoreErrors, AMissingKeyIsAnsweredByEveryStoreCommand) {
  ASSERT_TRUE(store::testing::start(folder_).store.has_value());
  std::filesystem::remove(folder_.bootstrap_path());  // the store stays, its key is gone
  start_and_publish();
  ASSERT_EQ(opened_->error(), store::database_key_missing());

  for (const auto& c : every_store_command()) {
    SCOPED_TRACE(c.name);
    auto answer = call(c.name, c.payload);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, error_json(ErrorCode::database_key_missing));
    EXPECT_EQ(answer.value["message"], "The encryption key for Ondrel's existing local data is missing.");
  }
  EXPECT_EQ(call("get_secure_storage_status").value, "unavailable");
  EXPECT_TRUE(std::filesystem::exists(folder_.store_path()));  // nothing was set aside by the commands
}

TEST_F(StoreErrors, AStoreThreadThatEndsWithoutAResultLeavesEveryCommandUnavailable) {
  publisher_.reset();
  for (const auto& c : every_store_command()) {
    if (std::string_view(c.name) == "activate_secure_storage") continue;  // needs the key manager
    SCOPED_TRACE(c.name);
    auto answer = call(c.name, c.payload);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, error_json(ErrorCode::profile_store_unavailable));
  }
}

TEST_F(StoreErrors, CommandsIssuedWhileTheStoreOpensCompleteOncePublished) {
  start_unpublished();
  const std::string workspace = workspace_id();
  std::vector<std::future<ShellAnswer>> pending;
  pending.push_back(call_async("load_workspace_sql_draft", {{"workspaceId", workspace}}));
  pending.push_back(call_async("list_sql_roots", {{"workspaceId", workspace}}));
  pending.push_back(
      call_async("save_workspace_tab_state", {{"workspaceId", workspace}, {"version", 3}, {"payloadJson", "{\"a\":1}"}}));
  for (auto& answer : pending) EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

  publish();
  auto draft = pending[0].get();
  ASSERT_TRUE(draft.resolved) << draft.value.dump();
  EXPECT_EQ(draft.value["title"], "Scratch SQL");
  EXPECT_EQ(draft.value["revision"], 1);
  EXPECT_EQ(pending[1].get().value, Json::array());
  EXPECT_EQ(pending[2].get().value, nullptr);
  EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", workspace}}).value,
            (Json{{"version", 3}, {"payloadJson", "{\"a\":1}"}}));
}

TEST_F(StoreErrors, AStateThatWasNeverRegisteredIsRefusedByName) {
  HeadlessShell bare(runtime_);
  auto answer = bare.call("load_settings", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "state not managed for field `profiles` on command `load_settings`");
  answer = bare.call("get_secure_storage_status", Json::object());
  EXPECT_EQ(answer.value, "state not managed for field `secureStorage` on command `get_secure_storage_status`");
}

}  // namespace
}  // namespace ondrel::commands::testing
