#include "app/desktop_app_handle.hpp"

#include <cstdio>
#include <filesystem>
#include <future>
#include <system_error>

#include "app/app_config.hpp"
#include "platform/link_scheme.hpp"

namespace ondrel::app {
namespace {

constexpr std::string_view link_handler_id = "com.ondrel.app.url-handler";

std::string loop_gone_text() { return "the window shell is not running"; }

}  // namespace

DesktopAppHandle::DesktopAppHandle(platform::Shell& shell, std::chrono::milliseconds answer_limit)
    : shell_(shell), loop_thread_(std::this_thread::get_id()), answer_limit_(answer_limit) {}

void DesktopAppHandle::set_window_state(std::shared_ptr<WindowStateTracker> tracker) {
  std::lock_guard lock(tracker_mutex_);
  tracker_ = std::move(tracker);
}

void DesktopAppHandle::event_loop_ended() { loop_ended_ = true; }

template <class Result, class Work>
Result DesktopAppHandle::on_loop(Work&& work, Result unanswered) {
  if (std::this_thread::get_id() == loop_thread_) return work();
  if (loop_ended_) return unanswered;
  // The answer slot is shared with the posted task, which may still run after a wait gave up.
  auto promise = std::make_shared<std::promise<Result>>();
  auto answer = promise->get_future();
  shell_.post([promise, work = std::forward<Work>(work)]() mutable { promise->set_value(work()); });
  if (answer.wait_for(answer_limit_) != std::future_status::ready) return unanswered;
  return answer.get();
}

bool DesktopAppHandle::emit(std::string_view event, const Json& payload) {
  auto text = json::to_compact_text(payload);
  return text && shell_.emit(event, *text).has_value();
}

bool DesktopAppHandle::emit_text(std::string_view event, std::string_view payload_json) {
  return shell_.emit(event, payload_json).has_value();
}

std::shared_ptr<commands::PageChannel> DesktopAppHandle::channel(std::uint32_t) { return nullptr; }

bool DesktopAppHandle::has_window(std::string_view label) {
  return on_loop([this, label = std::string(label)] { return shell_.has_window(label); }, false);
}

commands::AppHandle::WindowResult DesktopAppHandle::window_action(std::string_view label,
                                                                  commands::WindowAction action) {
  return on_loop(
      [this, label = std::string(label), action]() -> WindowResult {
        if (!shell_.has_window(label)) return no_window(label);
        switch (action) {
          case commands::WindowAction::show: return shell_.show(label);
          case commands::WindowAction::hide: return shell_.hide(label);
          case commands::WindowAction::focus: return shell_.focus(label);
          case commands::WindowAction::unminimize: return shell_.unminimize(label);
          case commands::WindowAction::reload: return shell_.reload(label);
        }
        return Unexpected(std::string("unknown window action"));
      },
      WindowResult(Unexpected(loop_gone_text())));
}

commands::AppHandle::WindowResult DesktopAppHandle::set_window_title(std::string_view label,
                                                                     std::string_view title) {
  return on_loop(
      [this, label = std::string(label), title = std::string(title)]() -> WindowResult {
        if (!shell_.has_window(label)) return no_window(label);
        return shell_.set_title(label, title);
      },
      WindowResult(Unexpected(loop_gone_text())));
}

Expected<bool, std::string> DesktopAppHandle::window_visible(std::string_view label) {
  return on_loop(
      [this, label = std::string(label)]() -> Expected<bool, std::string> {
        if (!shell_.has_window(label)) return Unexpected(no_window_text(label));
        return shell_.is_visible(label);
      },
      Expected<bool, std::string>(Unexpected(loop_gone_text())));
}

void DesktopAppHandle::save_main_window_state() {
  std::shared_ptr<WindowStateTracker> tracker;
  {
    std::lock_guard lock(tracker_mutex_);
    tracker = tracker_;
  }
  if (!tracker) return;
  // Only the window knows whether it is maximized now; a failed answer counts as not maximized.
  const auto maximized = on_loop(
      [this]() -> std::optional<bool> {
        if (!shell_.has_window(main_window_label)) return std::nullopt;
        auto answer = shell_.is_maximized(main_window_label);
        return answer && *answer;
      },
      std::optional<bool>());
  if (!maximized) return;
  if (auto saved = tracker->save(*maximized); !saved) {
    std::fprintf(stderr, "Ondrel could not save its window state: %s\n", saved.error().c_str());
  }
}

void DesktopAppHandle::request_exit(int exit_code) {
  if (std::this_thread::get_id() == loop_thread_) {
    shell_.request_exit(exit_code);
    return;
  }
  shell_.post([this, exit_code] { shell_.request_exit(exit_code); });
}

commands::AppHandle::WindowResult DesktopAppHandle::register_link_scheme() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Unexpected("cannot find the program's own path: " + error.message());
  return platform::register_link_scheme_handler(
      {std::string(deep_link_scheme), std::string(product_name), std::string(link_handler_id), executable});
}

}  // namespace ondrel::app
