#pragma once
// A stand-in for the window shell: named windows, a log of every window operation and event in
// the order asked, the thread each operation ran on, and the exit codes asked for. Posted tasks
// run at once, or, with `queue_posts`, only when the test runs the loop.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace ondrel::app::testing {

class RecordingShell final : public platform::Shell {
 public:
  explicit RecordingShell(bool queue_posts = false) : queue_posts_(queue_posts) {}

  std::set<std::string, std::less<>> windows{"main"};
  std::set<std::string, std::less<>> visible;
  bool maximized = false;
  std::vector<std::string> log;
  std::vector<std::thread::id> op_threads;
  std::vector<int> exits;

  // Runs posted tasks on this thread until `done` answers true.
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
  Expected<void, std::string> set_zoom(std::string_view label, double zoom) override {
    return op("zoom " + std::to_string(zoom), label);
  }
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
    if (!queue_posts_) return task();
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

  bool queue_posts_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace ondrel::app::testing
