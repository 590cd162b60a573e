// The workbench page in the real window shell (WebKitGTK), against a stand-in backend that answers
// the page's commands from the recorded answers the page's own tests use and plays the SQL run
// protocol: batches as events, at most three ahead of the page's acknowledgements. It checks what
// only the real web view can show: the bundle runs under the program's policy, the views appear
// for the registered commands, and 200,000 rows reach the grid through the shell's events, each
// batch acknowledged once, with the last row on screen after scrolling.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/command_bridge.hpp"
#include "app/shell_options.hpp"
#include "page_driver.hpp"
#include "platform/shell.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

using nlohmann::json;
using page_driver::in_page;
using page_driver::page_reaches;
using page_driver::page_reaches_while_moving;
using page_driver::pump_until;
using platform::BridgeCall;
using platform::BridgeReply;
using platform::Shell;

json recorded(const std::string& name) {
  const auto file = std::filesystem::path(testing::fixtures_dir()).parent_path() / "page" / "fixtures" / name;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// The backend side of one SQL run of `total` rows in batches of `batch` rows.
class PlayedRun {
 public:
  PlayedRun(Shell& shell, int total, int batch) : shell_(shell), total_(total), batch_(batch) {}

  void start() { pump(); }

  // Answers whether the sequence was outstanding (a repeated acknowledgement is not).
  bool acknowledge(std::uint64_t sequence) {
    if (outstanding_.erase(sequence) == 0) return false;
    ++acknowledged_;
    pump();
    return true;
  }

  int acknowledged() const { return acknowledged_; }
  bool ended() const { return ended_; }

 private:
  void pump() {
    while (outstanding_.size() < 3 && sent_ < total_) {
      const int count = std::min(batch_, total_ - sent_);
      json values = json::array();
      for (int i = 0; i < count; ++i) {
        values.push_back(json::array({{{"kind", "number"}, {"value", std::to_string(sent_ + i + 1)}}}));
      }
      ++sequence_;
      outstanding_.insert(sequence_);
      const json batch = {{"protocolVersion", 2}, {"jobId", "job-1"}, {"generation", "gen-1"}, {"statementId", "s1"},
                          {"resultSetId", "s1:result-1"}, {"sequence", sequence_}, {"rowOffset", sent_},
                          {"startOffset", 0}, {"endOffset", 41}, {"columns", {"generate_series"}},
                          {"columnMetadata", {{{"name", "generate_series"}, {"databaseType", "int4"}, {"typeOid", 23},
                                               {"nullable", nullptr}}}},
                          {"values", values}};
      ASSERT_TRUE(shell_.emit("sql-query-batch", batch.dump()));
      sent_ += count;
    }
    if (sent_ == total_ && outstanding_.empty() && !ended_) {
      ended_ = true;
      const json statement = {{"statementId", "s1"}, {"startOffset", 0}, {"endOffset", 41}, {"status", "completed"},
                              {"elapsedMs", 5}, {"rowsAffected", nullptr}, {"columns", {"generate_series"}},
                              {"rows", json::array()}, {"resultSets", json::array()}, {"notices", json::array()},
                              {"message", nullptr}};
      const json end = {{"protocolVersion", 2}, {"jobId", "job-1"}, {"generation", "gen-1"}, {"sequence", sequence_ + 1},
                        {"elapsedMs", 9}, {"statements", {statement}}, {"rowLimitReached", false},
                        {"rowLimitStoppedOnServer", false}};
      ASSERT_TRUE(shell_.emit("sql-query-complete", end.dump()));
    }
  }

  Shell& shell_;
  int total_;
  int batch_;
  int sent_ = 0;
  std::uint64_t sequence_ = 0;
  int acknowledged_ = 0;
  std::set<std::uint64_t> outstanding_;
  bool ended_ = false;
};

TEST(PageWorkbench, StreamsRowsIntoTheGridThroughTheShellsEvents) {
  auto made = platform::make_shell(desktop_shell_options(app_config()));
  ASSERT_TRUE(made) << made.error();
  Shell& shell = **made;
  const json tree = recorded("connection_tree.json");
  const json plan = recorded("plans.json")["select"];
  constexpr int total = 200'000;
  PlayedRun run(shell, total, 5000);
  int repeated_acks = 0;
  json prepared;

  // Answers as the dispatcher does: a known command given arguments it cannot decode answers an
  // argument error, an unknown one is refused by the shell as "not found".
  const std::set<std::string> known = {"reveal_main_window", "get_secure_storage_status", "load_settings",
                                       "list_connection_tree", "create_workspace", "update_workspace",
                                       "reorder_workspaces", "delete_workspace", "move_connection_profile",
                                       "update_connection_profile_details", "delete_connection_profile",
                                       "prepare_sql", "start_sql_query", "ack_sql_query_batch", "cancel_sql"};
  shell.set_command_handler(make_command_bridge(shell, [&](const BridgeCall& call, BridgeReply& reply) {
    if (!known.contains(call.command)) return false;
    const json args = json::parse(call.args_json);
    if (args.contains("__probe__")) {
      reply.reject_text("invalid args `request` for command `" + call.command + "`");
    } else if (call.command == "reveal_main_window") {
      auto shown = shell.show("main");
      shown ? reply.resolve("null") : reply.reject_text(shown.error());
    } else if (call.command == "get_secure_storage_status") {
      reply.resolve("\"bootstrap\"");
    } else if (call.command == "load_settings") {
      reply.resolve("{}");
    } else if (call.command.ends_with("_workspace") || call.command.ends_with("_workspaces") ||
               call.command.ends_with("_connection_profile") || call.command == "list_connection_tree") {
      reply.resolve(tree.dump());
    } else if (call.command == "prepare_sql") {
      prepared = args["request"];
      reply.resolve(plan.dump());
    } else if (call.command == "start_sql_query") {
      // The first batches go out before the answer, as the backend's job may send them.
      run.start();
      reply.resolve(R"({"protocolVersion":2,"jobId":"job-1","generation":"gen-1","editorId":"e","profileId":"p"})");
    } else if (call.command == "ack_sql_query_batch") {
      if (!run.acknowledge(args["request"]["sequence"].get<std::uint64_t>())) ++repeated_acks;
      reply.resolve("null");
    } else {
      reply.resolve(R"({"running":false})");
    }
    return true;
  }));

  ASSERT_EQ(page_reaches(shell, "document.querySelectorAll('.profile[data-profile=\"Local PG\"]').length", "1"), "1");
  // Keyboard first: Enter on the profile opens an editor; the SQL is typed into it.
  ASSERT_TRUE(in_page(shell,
                      "document.querySelector('.profile[data-profile=\"Local PG\"] .profile-row').focus();"
                      "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"
                      "return 1;"));
  ASSERT_EQ(page_reaches(shell, "document.querySelectorAll('.cm-content').length", "1"), "1");
  ASSERT_TRUE(in_page(shell,
                      "const editor = document.querySelector('.cm-content'); editor.focus();"
                      "document.execCommand('insertText', false, 'select * from generate_series(1,200000)');"
                      "return 1;"));
  // Ctrl+Enter from the keyboard of the X server, as the user presses it.
  GtkWidget* window = nullptr;
  ASSERT_TRUE(pump_until([&] { return (window = page_driver::main_toplevel()) != nullptr && gtk_widget_get_mapped(window); }));
  page_driver::press(window, {XK_Control_L, XK_Return});

  // The page acknowledges each batch once it is drawn; the run is stalled only when that stops.
  ASSERT_EQ(page_reaches_while_moving(shell, "document.querySelector('.results').dataset.phase", "\"completed\"",
                                      [&] { return long{run.acknowledged()}; }),
            "\"completed\"")
      << "stalled; batches acknowledged: " << run.acknowledged() << ", page: "
      << in_page(shell, "const s = document.querySelector('.row-count'); return s ? s.dataset.rows : null;").value_or("no answer");
  // The run was prepared from the editor's text, for the profile, under the editor's own id.
  EXPECT_EQ(prepared.value("profileId", ""), tree["workspaces"][0]["environments"][0]["connections"][0]["id"]);
  EXPECT_EQ(prepared.value("sql", ""), "select * from generate_series(1,200000)");
  EXPECT_EQ(prepared.value("scope", ""), "script");
  EXPECT_EQ(prepared.value("editorId", "").size(), 36u) << prepared.dump();
  EXPECT_EQ(in_page(shell, "return document.querySelector('.row-count').dataset.rows;").value_or(""), "\"200000\"");
  EXPECT_EQ(run.acknowledged(), total / 5000);
  EXPECT_EQ(repeated_acks, 0);
  EXPECT_TRUE(run.ended());

  // Scrolled to the end, the last row is drawn; only the rows in view exist in the page.
  ASSERT_TRUE(in_page(shell,
                      "const v = document.querySelector('.grid-viewport'); v.scrollTop = v.scrollHeight; return 1;"));
  EXPECT_EQ(page_reaches(shell,
                         "document.querySelector('.grid-row[data-row=\"199999\"] [role=gridcell]')?.textContent ?? null",
                         "\"200000\""),
            "\"200000\"");
  const auto rows_in_page = in_page(shell, "return document.querySelectorAll('.grid-row').length;");
  ASSERT_TRUE(rows_in_page);
  EXPECT_LT(std::stoi(*rows_in_page), 80);

  // What the window shows, kept with the build's test artefacts.
  const auto artefacts = std::filesystem::path(testing::ondrel_binary()).parent_path().parent_path() / "test-artefacts" / "desktop";
  std::filesystem::create_directories(artefacts);
  auto captured = std::make_shared<std::optional<Expected<void, std::string>>>();
  shell.capture_page("main", (artefacts / "workbench-200000-rows.png").string(),
                     [captured](Expected<void, std::string> done) { *captured = std::move(done); });
  ASSERT_TRUE(pump_until([&] { return captured->has_value(); }));
  EXPECT_TRUE(**captured) << (*captured)->error();
}

}  // namespace
}  // namespace ondrel::app
