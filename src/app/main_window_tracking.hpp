#pragma once
// Restoring window "main" from "window-state.json" and keeping the tracked geometry current, with
// the close rule: once the page has shown the window, closing it asks the page instead.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/window_state.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

// Restores size, position and maximized state from `file` (silently nothing when the file is
// missing or unusable) and answers the tracker of the window's geometry. Failures of single
// window operations are written to the error stream and skipped.
std::shared_ptr<WindowStateTracker> restore_main_window(platform::Shell& shell, const std::filesystem::path& file);

// Installs the handler of window "main": geometry changes are recorded; a close request is
// refused with "request-application-quit" to the page when `page_has_shown_window` answers true,
// and the state is saved on every close request.
void track_main_window(platform::Shell& shell, std::shared_ptr<WindowStateTracker> tracker,
                       std::function<bool()> page_has_shown_window);

}  // namespace ondrel::app
