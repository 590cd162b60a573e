#include "app/main_window_tracking.hpp"

#include <cstdio>
#include <string>

#include "app/app_config.hpp"

namespace ondrel::app {
namespace {

void report(const char* what, const std::string& reason) { std::fprintf(stderr, "%s%s\n", what, reason.c_str()); }

std::optional<WindowGeometry> read_geometry(platform::Shell& shell, std::string_view label) {
  auto reading = shell.geometry(label);
  if (!reading) return std::nullopt;
  return WindowGeometry{reading->outer.x, reading->outer.y, static_cast<std::uint32_t>(reading->inner.width),
                        static_cast<std::uint32_t>(reading->inner.height)};
}

}  // namespace

std::shared_ptr<WindowStateTracker> restore_main_window(platform::Shell& shell, const std::filesystem::path& file) {
  const std::string_view label = main_window_label;
  const auto saved = load_window_state(file);
  auto areas = shell.monitor_work_areas();
  const auto plan = plan_window_restore(saved, areas ? *areas : std::vector<platform::ScreenRect>{});
  if (plan.size) {
    if (auto done = shell.set_inner_size(label, plan.size->width, plan.size->height); !done) {
      report("Ondrel could not restore its window size: ", done.error());
    }
  }
  if (plan.position) {
    if (auto done = shell.set_outer_position(label, plan.position->x, plan.position->y); !done) {
      report("Ondrel could not restore its window position: ", done.error());
    }
  }
  if (plan.maximize) {
    if (auto done = shell.maximize(label); !done) report("Ondrel could not restore its maximized state: ", done.error());
  }
  // Restored geometry is what the window now has; a maximized state keeps the saved geometry.
  std::optional<WindowGeometry> current;
  if (plan.size) {
    current = WindowGeometry{plan.position ? plan.position->x : 0, plan.position ? plan.position->y : 0,
                             plan.size->width, plan.size->height};
    if (!plan.position) {
      if (auto now = read_geometry(shell, label)) {
        current->x = now->x;
        current->y = now->y;
      }
    }
  } else {
    current = read_geometry(shell, label);
  }
  return std::make_shared<WindowStateTracker>(file, initial_tracked_state(saved, current));
}

void track_main_window(platform::Shell& shell, std::shared_ptr<WindowStateTracker> tracker,
                       std::function<bool()> page_has_shown_window) {
  const std::string label(main_window_label);
  shell.set_window_event_handler(label, [&shell, label, tracker = std::move(tracker),
                                         shown = std::move(page_has_shown_window)](const platform::WindowEvent& event) {
    if (event.kind != platform::WindowEventKind::close_requested) {
      auto maximized = shell.is_maximized(label);
      tracker->record_geometry(maximized ? std::optional<bool>(*maximized) : std::nullopt, read_geometry(shell, label));
      return false;
    }
    const bool refuse = !shown || shown();
    // A failure to reach the page is ignored; the window then simply stays open.
    if (refuse) static_cast<void>(shell.emit("request-application-quit", "null"));
    auto maximized = shell.is_maximized(label);
    if (auto saved = tracker->save(maximized && *maximized); !saved) {
      report("Ondrel could not save its window state: ", saved.error());
    }
    return refuse;
  });
}

}  // namespace ondrel::app
