// Tab-state saves and loads through the commands: the checks, the stored generations, and
// overlapping saves of one workspace, of which only the newest is written.

#include <gtest/gtest.h>

#include "../support/store_command_fixture.hpp"
#include "core/runtime/work_locks.hpp"

namespace ondrel::commands::testing {
namespace {

Json save_args(const std::string& workspace, Json version, const std::string& payload) {
  return {{"workspaceId", workspace}, {"version", std::move(version)}, {"payloadJson", payload}};
}

const std::string kPane1 = "6f1c2a9e-3b4d-4c5e-8f70-1a2b3c4d5e6f";
const std::string kPane2 = "7a2d3b0f-4c5e-4d6f-9a81-2b3c4d5e6f70";

std::string pane(const std::string& id) {
  return R"({"id":")" + id + R"(","profileId":"p","schemaName":"public","tableName":"t"})";
}

using TabStateCommands = StoreCommands;

TEST_F(TabStateCommands, SaveChecksThePayloadAndLoadAnswersWhatWasStored) {
  start_and_publish();
  const std::string workspace = workspace_id();
  struct Case {
    const char* name;
    Json version;
    std::string payload;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"largest payload", 1, "\"" + std::string(524'286, 'x') + "\"", true},
      {"one byte too large", 1, "\"" + std::string(524'287, 'x') + "\"", false},
      {"empty payload", 1, "", false},
      {"version 0", 0, "[]", false},
      {"any JSON for another version", 3, "42", true},
      {"not JSON", 3, "{", false},
      {"single with no panes", 2, R"({"layout":"single","panes":[]})", true},
      {"vertical with one pane", 2, R"({"layout":"vertical","panes":[)" + pane(kPane1) + "]}", false},
      {"two panes sharing an id", 2, R"({"layout":"vertical","panes":[)" + pane(kPane1) + "," + pane(kPane1) + "]}",
       false},
      {"active pane not among the panes", 2,
       R"({"layout":"single","activePaneId":")" + kPane2 + R"(","panes":[)" + pane(kPane1) + "]}", false},
      {"two panes, one active", 2,
       R"({"layout":"horizontal","activePaneId":")" + kPane2 + R"(","panes":[)" + pane(kPane1) + "," + pane(kPane2) +
           "]}",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = call("load_workspace_tab_state", {{"workspaceId", workspace}}).value;
    auto answer = call("save_workspace_tab_state", save_args(workspace, c.version, c.payload));
    if (c.accepted) {
      ASSERT_TRUE(answer.resolved) << answer.value.dump();
      EXPECT_EQ(answer.value, nullptr);
      EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", workspace}}).value,
                (Json{{"version", c.version}, {"payloadJson", c.payload}}));
    } else {
      EXPECT_FALSE(answer.resolved);
      EXPECT_EQ(answer.value, error_json(ErrorCode::workspace_state_invalid));
      EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", workspace}}).value, before);  // unchanged
    }
  }
}

TEST_F(TabStateCommands, UnknownWorkspacesAndIdsAreTakenAsSent) {
  start_and_publish();
  const std::string workspace = workspace_id();
  EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", workspace}}).value, nullptr);
  auto unknown = call("save_workspace_tab_state", save_args("no-such-workspace", 1, "[]"));
  EXPECT_EQ(unknown.value, error_json(ErrorCode::workspace_state_invalid));
  EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", "   "}}).value,
            error_json(ErrorCode::workspace_state_invalid));

  ASSERT_TRUE(call("save_workspace_tab_state", save_args(workspace, 1, "[1]")).resolved);
  EXPECT_EQ(call("load_workspace_tab_state", {{"workspaceId", " " + workspace + " "}}).value, nullptr);
  EXPECT_EQ(call("save_workspace_tab_state", save_args(" " + workspace, 1, "[]")).value,
            error_json(ErrorCode::workspace_state_invalid));
}

TEST_F(TabStateCommands, AVersionThatIsNotAnUnsigned32BitNumberIsRefusedByTheCommandLayer) {
  start_and_publish();
  for (Json version : {Json(-1), Json(1.5), Json(4294967296LL), Json("2")}) {
    SCOPED_TRACE(version.dump());
    auto answer = call("save_workspace_tab_state", save_args(workspace_id(), version, "[]"));
    EXPECT_FALSE(answer.resolved);
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_TRUE(answer.value.get<std::string>().starts_with(
        "invalid args `version` for command `save_workspace_tab_state`: invalid "))
        << answer.value;
  }
}

TEST_F(TabStateCommands, EachSaveKeepsOneEarlierGeneration) {
  start_and_publish();
  const std::string workspace = workspace_id();
  for (const char* payload : {"[1]", "[2]", "[3]"}) {
    ASSERT_TRUE(call("save_workspace_tab_state", save_args(workspace, 1, payload)).resolved);
  }
  EXPECT_EQ(text("SELECT payload_json || '|' || previous_payload_json FROM workspace_tab_state"), "[3]|[2]");
}

// Holds the store-work lock with a load that waits for the unpublished store, queues the saves
// behind it one after the other, then lets them run.
class OverlappingSaves : public StoreCommands {
 protected:
  void queue_saves(const std::string& workspace, const std::vector<std::string>& payloads) {
    blocker_ = call_async("load_settings");
    ASSERT_TRUE(eventually([] { return !runtime::store_work_lock().try_lock().has_value(); }));
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      saves_.push_back(call_async("save_workspace_tab_state", save_args(workspace, 1, payloads[i])));
      ASSERT_TRUE(eventually([&] { return runtime::store_work_lock().waiting() == i + 1; }));
    }
    EXPECT_EQ(runtime::workspace_saves_in_flight(), payloads.size());
  }
  std::future<ShellAnswer> blocker_;
  std::vector<std::future<ShellAnswer>> saves_;
};

TEST_F(OverlappingSaves, OnlyTheNewestIsWrittenAndEveryOneAnswersItsOutcome) {
  start_unpublished();
  const std::string workspace = workspace_id();
  queue_saves(workspace, {"[1]", "[2]", "[3]"});
  publish();
  ASSERT_TRUE(blocker_.get().resolved);
  for (auto& save : saves_) {
    auto answer = save.get();
    EXPECT_TRUE(answer.resolved) << answer.value.dump();
    EXPECT_EQ(answer.value, nullptr);
  }
  // One write only: the row has no earlier generation.
  EXPECT_EQ(text("SELECT payload_json || '|' || COALESCE(previous_payload_json, 'none') FROM workspace_tab_state"),
            "[3]|none");
  EXPECT_EQ(runtime::workspace_saves_in_flight(), 0u);
}

TEST_F(OverlappingSaves, AnOvertakenSaveAnswersTheFailureOfTheNewerOne) {
  start_unpublished();
  const std::string workspace = workspace_id();
  queue_saves(workspace, {"[1]", "[2]"});
  // The newest save now finds no workspace.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM workspaces; PRAGMA foreign_keys = ON;");
  publish();
  ASSERT_TRUE(blocker_.get().resolved);
  for (auto& save : saves_) EXPECT_EQ(save.get().value, error_json(ErrorCode::workspace_state_invalid));
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_tab_state"), 0);
}

TEST_F(OverlappingSaves, ARefusedSaveDoesNotHoldBackTheOthers) {
  start_unpublished();
  const std::string workspace = workspace_id();
  queue_saves(workspace, {"[1]"});
  auto refused = call("save_workspace_tab_state", save_args(workspace, 1, ""));  // answered before the store opens
  EXPECT_EQ(refused.value, error_json(ErrorCode::workspace_state_invalid));
  publish();
  ASSERT_TRUE(blocker_.get().resolved);
  EXPECT_EQ(saves_[0].get().value, nullptr);
  EXPECT_EQ(text("SELECT payload_json FROM workspace_tab_state"), "[1]");
}

}  // namespace
}  // namespace ondrel::commands::testing
