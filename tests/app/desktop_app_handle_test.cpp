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
#include "commands/state_registry.hpp"
#include "core/connections/connection_manager.hpp"

namespace ondrel::app {
namespace {

using platform::Shell;

// A shell with named windows whose posted tasks run only when the test runs its loop, and which
// records on which thread each window operation ran.
class LoopShell final : public Shell {
 public:
  std::set<std::string, std::less<>> windows{"main"};
  std::set<std::string, std::less<>> visible;
  bool maximized = false;
  std::vector<std::string> log;
  std::vector<std::thread::id> op_threads;
  std::vector<int> exits;

  void run_loop_until(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !tasks_.empty(); })) continue;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  void set_command_handler(CommandHandler) override {}
  void set_window_event_handler(std::string_view, WindowEventHandler) override {}
  void set_menu_handler(MenuHandler) override {}
  void set_page_load_handler(PageLoadHandler) override {}
  void set_exit_request_handler(ExitRequestHandler) override {}
  Expected<void, std::string> set_menu(const std::vector<platform::MenuSubmenu>&, bool) override { return {}; }
  Expected<void, std::string> emit(std::string_view event, std::string_view payload) override {
    std::lock_guard lock(mutex_);
    log.push_back("emit " + std::string(event) + " " + std::string(payload));
    return {};
  }
  bool has_window(std::string_view label) const override { return windows.count(label) != 0; }
  Expected<void, std::string> request_close(std::string_view label) override { return op("close", label); }
  Expected<void, std::string> show(std::string_view label) override {
    visible.insert(std::string(label));
    return op("show", label);
  }
  Expected<void, std::string> hide(std::string_view label) override { return op("hide", label); }
  Expected<void, std::string> focus(std::string_view label) override { return op("focus", label); }
  Expected<void, std::string> unminimize(std::string_view label) override { return op("unminimize", label); }
  Expected<void, std::string> minimize(std::string_view label) override { return op("minimize", label); }
  Expected<void, std::string> maximize(std::string_view label) override { return op("maximize", label); }
  Expected<void, std::string> unmaximize(std::string_view label) override { return op("unmaximize", label); }
  Expected<void, std::string> set_title(std::string_view label, std::string_view title) override {
    return op("title " + std::string(title), label);
  }
  Expected<void, std::string> set_inner_size(std::string_view label, std::uint32_t, std::uint32_t) override {
    return op("size", label);
  }
  Expected<void, std::string> set_outer_position(std::string_view label, std::int32_t, std::int32_t) override {
    return op("move", label);
  }
  Expected<void, std::string> set_zoom(std::string_view label, double) override { return op("zoom", label); }
  Expected<void, std::string> reload(std::string_view label) override { return op("reload", label); }
  Expected<bool, std::string> is_visible(std::string_view label) const override { return visible.count(label) != 0; }
  Expected<bool, std::string> is_maximized(std::string_view) const override { return maximized; }
  Expected<platform::WindowGeometryReading, std::string> geometry(std::string_view) const override {
    return platform::WindowGeometryReading{};
  }
  Expected<std::vector<platform::ScreenRect>, std::string> monitor_work_areas() const override {
    return std::vector<platform::ScreenRect>{};
  }
  void run_page_function(std::string_view, std::string_view,
                         std::function<void(Expected<std::string, std::string>)>) override {}
  void capture_page(std::string_view, std::string, std::function<void(Expected<void, std::string>)>) override {}
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_all();
  }
  void request_exit(int exit_code) override { exits.push_back(exit_code); }
  int run() override { return 0; }

 private:
  Expected<void, std::string> op(const std::string& what, std::string_view label) {
    std::lock_guard lock(mutex_);
    log.push_back(what + " " + std::string(label));
    op_threads.push_back(std::this_thread::get_id());
    return {};
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

TEST(DesktopAppHandle, CarriesWindowWorkFromOtherThreadsToTheLoop) {
  LoopShell shell;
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
  LoopShell shell;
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
  LoopShell shell;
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
  LoopShell shell;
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
