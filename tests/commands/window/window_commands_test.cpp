#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_command_fixture.hpp"

namespace ondrel::commands::window_testing {
namespace {

using Actions = std::vector<WindowAction>;

TEST_F(WindowCommands, TitleBarZoomTakesAnyNumberAndNothingElse) {
  shell_.add_window("main");
  struct Case {
    Json payload;
    bool resolved;
    Json answer;
  };
  const Case cases[] = {
      {Json{{"zoom", 1.25}}, true, nullptr},
      {Json{{"zoom", 2}}, true, nullptr},
      {Json{{"zoom", -3.5e300}}, true, nullptr},
      {Json{{"zoom", "1.25"}}, false,
       invalid_args("set_title_bar_zoom", "zoom", R"(invalid type: string "1.25", expected f64)")},
      {Json{{"zoom", nullptr}}, false, invalid_args("set_title_bar_zoom", "zoom", "invalid type: null, expected f64")},
      {Json::object(), false,
       invalid_args("set_title_bar_zoom", "zoom", "command set_title_bar_zoom missing required key zoom")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto answer = call("set_title_bar_zoom", c.payload);
    EXPECT_EQ(answer.resolved, c.resolved);
    EXPECT_EQ(answer.value, c.answer);
  }
  EXPECT_EQ(shell_.window("main")->actions, Actions{});  // the window is left alone
}

TEST_F(WindowCommands, WindowTitleIsTheSameWhetherEditedOrNot) {
  shell_.add_window("main");
  for (bool edited : {true, false}) {
    SCOPED_TRACE(edited);
    auto answer = call("set_window_title", Json{{"title", "orders.sql — Ondrel"}, {"edited", edited}});
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_EQ(shell_.window("main")->title, "orders.sql — Ondrel");
    ASSERT_TRUE(call("set_window_title", Json{{"title", "reset"}, {"edited", false}}).resolved);
  }
}

TEST_F(WindowCommands, WindowTitleArgumentsAreCheckedBeforeTheWindowChanges) {
  shell_.add_window("main", fake_window(false, "Ondrel"));
  struct Case {
    Json payload;
    std::string failure;
  };
  const Case cases[] = {
      {Json{{"title", "x"}}, invalid_args("set_window_title", "edited", "command set_window_title missing required key edited")},
      {Json{{"title", "x"}, {"edited", "yes"}},
       invalid_args("set_window_title", "edited", R"(invalid type: string "yes", expected a boolean)")},
      {Json{{"edited", true}}, invalid_args("set_window_title", "title", "command set_window_title missing required key title")},
      // The title is decoded first: its failure is the one reported.
      {Json{{"title", 7}}, invalid_args("set_window_title", "title", "invalid type: integer `7`, expected a string")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto answer = call("set_window_title", c.payload);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, c.failure);
  }
  EXPECT_EQ(shell_.window("main")->title, "Ondrel");
}

TEST_F(WindowCommands, WindowTitleRefusedByTheShellIsAPlainText) {
  shell_.add_window("main", fake_window(false, {}, "the window is being destroyed"));
  auto answer = call("set_window_title", Json{{"title", "x"}, {"edited", false}});
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("the window is being destroyed"));
}

TEST_F(WindowCommands, RevealShowsTheWindowUnlessABackgroundLaunchWasNotAskedToShow) {
  struct Case {
    const char* name;
    bool background;
    bool reveal_requested;
    bool shown;
  };
  const Case cases[] = {
      {"ordinary start", false, false, true},
      {"ordinary start, also requested", false, true, true},
      {"background launch", true, false, false},
      {"background launch someone asked to show", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::Runtime runtime{runtime::RuntimeOptions{.worker_threads = 1}};
    HeadlessShell shell{runtime};
    auto reveal = manage_startup_states(shell, c.background);
    reveal->reveal_requested = c.reveal_requested;
    shell.add_window("main");

    auto answer = shell.call("reveal_main_window", Json::object());
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_TRUE(reveal->revealed.load());
    EXPECT_EQ(shell.window("main")->visible, c.shown);
    EXPECT_EQ(shell.window("main")->actions, c.shown ? Actions{WindowAction::show} : Actions{});
    // The deferred start-up begins either way.
    EXPECT_TRUE(eventually([&] { return shell.link_scheme_registrations() == 1; }));
    runtime.shutdown();
  }
}

TEST_F(WindowCommands, RevealWithAStartupFailureStillShowsTheWindow) {
  auto reveal = manage_reveal(false);
  shell_.add_window("main");
  auto answer = call("reveal_main_window", Json{{"failure", "bundle chunk 7 failed to load"}});
  EXPECT_TRUE(answer.resolved);
  EXPECT_TRUE(shell_.window("main")->visible);
  EXPECT_TRUE(reveal->revealed.load());
}

TEST_F(WindowCommands, RevealArgumentAndStateFailures) {
  shell_.add_window("main");
  {
    auto answer = call("reveal_main_window", Json::object());
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, "state not managed for field `reveal` on command `reveal_main_window`");
  }
  auto reveal = manage_reveal(false);
  auto answer = call("reveal_main_window", Json{{"failure", 5}});
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, invalid_args("reveal_main_window", "failure", "invalid type: integer `5`, expected a string"));
  // A call that did not decode reveals nothing and starts nothing.
  EXPECT_FALSE(reveal->revealed.load());
  EXPECT_FALSE(shell_.window("main")->visible);
  EXPECT_TRUE(call("reveal_main_window", Json{{"failure", nullptr}}).resolved);
  EXPECT_TRUE(shell_.window("main")->visible);
}

TEST_F(WindowCommands, RevealRefusedByTheShellAnswersItsTextAndStillStartsTheDeferredWork) {
  auto reveal = manage_reveal(false);
  shell_.add_window("main", fake_window(false, {}, "no display"));
  auto answer = call("reveal_main_window", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("no display"));
  EXPECT_TRUE(reveal->revealed.load());
  EXPECT_TRUE(eventually([&] { return shell_.link_scheme_registrations() == 1; }));
}

TEST_F(WindowCommands, RevealTwiceShowsTwiceAndStartsTheDeferredWorkOnce) {
  manage_reveal(false);
  shell_.add_window("main");
  EXPECT_TRUE(call("reveal_main_window").resolved);
  EXPECT_TRUE(call("reveal_main_window").resolved);
  EXPECT_EQ(shell_.window("main")->actions, (Actions{WindowAction::show, WindowAction::show}));
  ASSERT_TRUE(eventually([&] { return shell_.link_scheme_registrations() >= 1; }));
  run_fallback();  // a third start, from the fallback, is refused as well
  runtime_.shutdown();
  EXPECT_EQ(shell_.link_scheme_registrations(), 1);
}

}  // namespace
}  // namespace ondrel::commands::window_testing
