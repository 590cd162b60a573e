#pragma once
// The application handle of the desktop shell. Commands call it from any thread; window work is
// carried to the shell's event loop, and a query waits for the loop's answer (on the loop's own
// thread it is answered directly, since waiting there would wait for ever).

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "app/window_state.hpp"
#include "commands/dispatch/command_call.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

class DesktopAppHandle final : public commands::AppHandle {
 public:
  // Created on the event-loop thread, which it takes as the loop's thread. `shell` outlives it.
  // `answer_limit` bounds how long a call from another thread waits for the loop.
  explicit DesktopAppHandle(platform::Shell& shell,
                            std::chrono::milliseconds answer_limit = std::chrono::seconds(5));

  // The tracked geometry that save_main_window_state writes; none until the window is restored.
  void set_window_state(std::shared_ptr<WindowStateTracker> tracker);
  // The loop has stopped: calls from other threads answer at once instead of waiting for it.
  void event_loop_ended();

  bool emit(std::string_view event, const Json& payload) override;
  bool emit_text(std::string_view event, std::string_view payload_json) override;
  std::shared_ptr<commands::PageChannel> channel(std::uint32_t id) override;
  bool has_window(std::string_view label) override;
  WindowResult window_action(std::string_view label, commands::WindowAction action) override;
  WindowResult set_window_title(std::string_view label, std::string_view title) override;
  Expected<bool, std::string> window_visible(std::string_view label) override;
  void save_main_window_state() override;
  void request_exit(int exit_code) override;
  WindowResult register_link_scheme() override;

 private:
  template <class Result, class Work>
  Result on_loop(Work&& work, Result unanswered);

  platform::Shell& shell_;
  const std::thread::id loop_thread_;
  const std::chrono::milliseconds answer_limit_;
  std::atomic<bool> loop_ended_{false};
  mutable std::mutex tracker_mutex_;
  std::shared_ptr<WindowStateTracker> tracker_;
};

}  // namespace ondrel::app
