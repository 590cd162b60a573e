// The desktop application handle over a shell whose event loop the test runs: window work from
// other threads is carried to the loop and its answer comes back; on the loop's own thread it is
// done directly; a loop that does not answer, or has ended, never leaves a caller waiting.

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "app/desktop_app_handle.hpp"
#include "app/exit_request.hpp"
#include "commands/dispatch/state_registry.hpp"
#include "core/connections/connection_manager.hpp"
#include "recording_shell.hpp"

namespace ondrel::app {
namespace {

using platform::Shell;

using LoopShell = testing::RecordingShell;

TEST(DesktopAppHandle, CarriesWindowWorkFromOtherThreadsToTheLoop) {
  LoopShell shell(/*queue_posts=*/true);
  DesktopAppHandle app(shell);  // this thread is the loop's
  const auto loop_thread = std::this_thread::get_id();

  // On the loop's own thread the work is done at once.
  EXPECT_TRUE(app.window_action("main", commands::WindowAction::focus));
  EXPECT_EQ(app.window_visible("main").value_or(true), false);

  auto from_worker = std::async(std::launch::async, [&] {
    std::vector<std::string> answers;
    answers.push_back(app.window_action("main", commands::WindowAction::show) ? "shown" : "refused");
    auto visible = app.window_visible("main");
    answers.push_back(visible ? (*visible ? "visible" : "hidden") : visible.error());
    auto missing = app.window_action("other", commands::WindowAction::show);
    answers.push_back(missing ? "shown" : missing.error());
    answers.push_back(app.set_window_title("main", "Ondrel - q.sql") ? "titled" : "refused");
    answers.push_back(app.has_window("main") ? "has main" : "no main");
    app.request_exit(3);
    return answers;
  });
  shell.run_loop_until([&] {
    return from_worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !shell.exits.empty();
  });
  EXPECT_EQ(from_worker.get(),
            (std::vector<std::string>{"shown", "visible", "no window other", "titled", "has main"}));
  EXPECT_EQ(shell.exits, std::vector<int>{3});
  for (const auto& thread : shell.op_threads) EXPECT_EQ(thread, loop_thread);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"focus main", "show main", "title Ondrel - q.sql main"}));
}

TEST(DesktopAppHandle, NeverWaitsForALoopThatDoesNotAnswer) {
  LoopShell shell(/*queue_posts=*/true);
  DesktopAppHandle app(shell, std::chrono::milliseconds(200));
  // The loop is busy elsewhere: the caller gets an error instead of waiting for ever.
  auto answer = std::async(std::launch::async, [&] { return app.window_visible("main"); }).get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the window shell is not running");

  // Once the loop has ended, callers are answered at once; the loop's own thread still works.
  app.event_loop_ended();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(std::async(std::launch::async, [&] { return app.has_window("main"); }).get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_TRUE(app.has_window("main"));
}

TEST(DesktopAppHandle, SavesTheTrackedStateWithTheWindowsMaximizedFlag) {
  char name[] = "/tmp/ondrel-app-handle-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(name);
  const auto file = dir / "window-state.json";
  LoopShell shell(/*queue_posts=*/true);
  DesktopAppHandle app(shell);

  app.save_main_window_state();  // nothing tracked yet: nothing written
  EXPECT_FALSE(std::filesystem::exists(file));

  app.set_window_state(std::make_shared<WindowStateTracker>(file, WindowState{1, 10, 20, 1000, 700, false}));
  shell.maximized = true;
  app.save_main_window_state();
  EXPECT_EQ(load_window_state(file), (WindowState{1, 10, 20, 1000, 700, true}));

  // Without window "main" there is nothing to save.
  std::filesystem::remove(file);
  shell.windows.clear();
  app.save_main_window_state();
  EXPECT_FALSE(std::filesystem::exists(file));

  // Events reach the shell as compact JSON text.
  EXPECT_TRUE(app.emit("native-menu-command", Json("close-tab")));
  EXPECT_EQ(shell.log.back(), "emit native-menu-command \"close-tab\"");
  std::filesystem::remove_all(dir);
}

TEST(ExitRequest, HeldBackForThePageUnlessTheMainWindowIsGone) {
  LoopShell shell(/*queue_posts=*/true);
  DesktopAppHandle app(shell);
  commands::StateRegistry states;
  auto connections = std::make_shared<connections::ConnectionManager>();
  states.manage(connections);
  const commands::CommandContext context{&app, &states, nullptr};

  // The page has not approved quitting: the exit waits and the page is asked.
  EXPECT_TRUE(prevent_exit(shell, context));
  EXPECT_EQ(shell.log, std::vector<std::string>{"emit request-application-quit null"});

  // The window was closed before the page showed it: nobody is left to ask, the exit goes ahead.
  shell.windows.clear();
  EXPECT_FALSE(prevent_exit(shell, context));
  EXPECT_EQ(shell.log.size(), 1u);
}

}  // namespace
}  // namespace ondrel::app
