// Saved tab state: the version-2 pane checks and the stored generations on a real store.

#include <gtest/gtest.h>

#include "../store/store_test_support.hpp"
#include "core/profiles/workspace_tab_state.hpp"

namespace ondrel::profiles {
namespace {

const char* kPaneA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* kPaneB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string pane(const std::string& id, const std::string& table = "orders") {
  return R"({"id":")" + id + R"(","profileId":"p","schemaName":"public","tableName":")" + table + R"("})";
}

TEST(WorkspaceTabState, ValidationTable) {
  struct Case {
    const char* name;
    std::uint32_t version;
    std::string payload;
    bool accepted;
  };
  const std::string a = pane(kPaneA);
  const std::string b = pane(kPaneB);
  std::vector<Case> cases = {
      {"vertical with one pane", 2, R"({"layout":"vertical","panes":[)" + a + "]}", false},
      {"single with two panes", 2, R"({"layout":"single","panes":[)" + a + "," + b + "]}", true},
      {"horizontal with two panes", 2, R"({"layout":"horizontal","activePaneId":")" + std::string(kPaneB) + R"(","panes":[)" + a + "," + b + "]}", true},
      {"three panes", 2, R"({"layout":"vertical","panes":[)" + a + "," + b + "," + pane("00000000000000000000000000000000") + "]}", false},
      {"empty single", 2, R"({"layout":"single","panes":[]})", true},
      {"unknown layout", 2, R"({"layout":"grid","panes":[]})", false},
      {"urn id", 2, R"({"layout":"single","panes":[)" + pane(std::string("urn:uuid:") + kPaneA) + "]}", true},
      {"braced id", 2, R"({"layout":"single","panes":[)" + pane(std::string("{") + kPaneA + "}") + "]}", true},
      {"32 hex id", 2, R"({"layout":"single","panes":[)" + pane("0f8fad5bd9cb469fa16570867728950e") + "]}", true},
      {"31 hex id", 2, R"({"layout":"single","panes":[)" + pane("0f8fad5bd9cb469fa16570867728950") + "]}", false},
      {"same ids", 2, R"({"layout":"vertical","panes":[)" + a + "," + a + "]}", false},
      {"null active", 2, R"({"layout":"single","activePaneId":null,"panes":[)" + a + "]}", true},
      {"active not a pane", 2, R"({"layout":"single","activePaneId":")" + std::string(kPaneB) + R"(","panes":[)" + a + "]}", false},
      {"blank table", 2, R"({"layout":"single","panes":[)" + pane(kPaneA, "  ") + "]}", false},
      {"missing panes", 2, R"({"layout":"single"})", false},
      {"duplicate key", 2, R"({"layout":"single","layout":"single","panes":[]})", false},
      {"unknown keys ignored", 2, R"({"layout":"single","panes":[],"zoom":3})", true},
      {"positional form", 2, R"(["single",null,[]])", true},
      {"trailing text", 2, R"({"layout":"single","panes":[]} x)", false},
      {"version 7 array", 7, "[]", true},
      {"version 7 not json", 7, "[", false},
      {"version 0", 0, "[]", false},
      {"empty payload", 1, "", false},
      {"payload over the limit", 1, "\"" + std::string(kTabStatePayloadMaxBytes - 1, 'x') + "\"", false},
      {"payload at the limit", 1, "\"" + std::string(kTabStatePayloadMaxBytes - 2, 'x') + "\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = validate_workspace_tab_state("w", c.version, c.payload);
    EXPECT_EQ(result.has_value(), c.accepted);
    if (!result) {
      EXPECT_EQ(result.error().message(), "The saved workspace tab state is invalid.");
    }
  }
  EXPECT_FALSE(validate_workspace_tab_state("  ", 7, "[]"));
}

TEST(WorkspaceTabState, SaveKeepsOnePreviousGenerationAndLoadAnswersTheLatest) {
  store::testing::StoreFolder folder;
  auto started = store::testing::start(folder);
  ASSERT_TRUE(started.store);
  auto& store = **started.store;
  std::string workspace = [&] {
    auto lock = store.ensure_usable();
    return store::testing::text_of(lock->connection(), "SELECT id FROM workspaces LIMIT 1");
  }();

  EXPECT_FALSE(*load_workspace_tab_state(store, workspace));
  ASSERT_TRUE(save_workspace_tab_state(store, workspace, 7, "[]"));
  ASSERT_TRUE(save_workspace_tab_state(store, workspace, 8, "{\"a\":1}"));
  auto loaded = load_workspace_tab_state(store, workspace);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->version, 8u);
  EXPECT_EQ((*loaded)->payload_json, "{\"a\":1}");
  {
    auto lock = store.ensure_usable();
    EXPECT_EQ(store::testing::text_of(lock->connection(),
                                      "SELECT previous_version || ' ' || previous_payload_json FROM workspace_tab_state"),
              "7 []");
  }
  auto unknown = save_workspace_tab_state(store, "missing", 1, "[]");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code(), ErrorCode::workspace_state_invalid);
  auto blank = load_workspace_tab_state(store, " ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().code(), ErrorCode::workspace_state_invalid);
}

}  // namespace
}  // namespace ondrel::profiles
