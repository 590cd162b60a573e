// Page calls of the application's own commands: known names answer through the page's reply,
// unknown ones are left to the shell's "not found" answer with the reply untouched.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/application_commands.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::app {
namespace {

struct PageAnswer {
  bool resolved = false;
  std::string json;
};

struct Outcome {
  bool taken = false;
  bool answered_at_once = false;
  std::future<PageAnswer> answer;
};

Outcome call(const commands::CommandContext& context, const std::string& command, const std::string& args) {
  auto promise = std::make_shared<std::promise<PageAnswer>>();
  Outcome outcome;
  outcome.answer = promise->get_future();
  platform::BridgeReply reply([promise](bool resolved, std::string json) {
    promise->set_value({resolved, std::move(json)});
  });
  outcome.taken = dispatch_page_call(context, {"main", "main", true, command, args}, reply);
  outcome.answered_at_once = reply.answered();
  if (!outcome.taken) reply.resolve("\"left for the shell\"");
  return outcome;
}

TEST(ApplicationCommands, KnownNamesAnswerThroughThePageReplyAndUnknownOnesStayWithTheShell) {
  runtime::Runtime runtime{runtime::RuntimeOptions{.worker_threads = 1}};
  commands::HeadlessShell shell{runtime};
  const commands::CommandContext context{&shell, &shell.states(), &runtime};

  struct Case {
    std::string command;
    std::string args;
    bool taken;
    bool resolved;
    std::string json;
  };
  const Case cases[] = {
      {"set_title_bar_zoom", R"({"zoom":1.25})", true, true, "null"},
      {"set_title_bar_zoom", R"({"zoom":"big"})", true, false,
       R"("invalid args `zoom` for command `set_title_bar_zoom`: invalid type: string \"big\", expected f64")"},
      {"set_title_bar_zoom", "{not json", true, false, R"("invalid args for command set_title_bar_zoom")"},
      // A catalogue command without a body yet, and a name nobody knows.
      {"list_terminal_shells", "{}", false, true, R"("left for the shell")"},
      {"no_such_command", "{}", false, true, R"("left for the shell")"},
  };
  for (const auto& c : cases) {
    auto outcome = call(context, c.command, c.args);
    EXPECT_EQ(outcome.taken, c.taken) << c.command << " " << c.args;
    if (!c.taken) {
      EXPECT_FALSE(outcome.answered_at_once) << c.command;
    }
    ASSERT_EQ(outcome.answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.command;
    const auto answer = outcome.answer.get();
    EXPECT_EQ(answer.resolved, c.resolved) << c.command << " " << c.args;
    EXPECT_EQ(answer.json, c.json) << c.command << " " << c.args;
  }
}

}  // namespace
}  // namespace ondrel::app
