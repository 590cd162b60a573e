#pragma once
// The setup hook of the desktop application: run once on the event-loop thread after the windows
// exist and before the loop starts. It gives window "main" its backdrop, makes sure the data
// folder exists, starts the reveal fallback, restores and tracks the window's geometry, hands
// the sample database path to the connection manager, waits for the store thread on the
// blocking pool, queues the start's own arguments and links, and installs the native menu.

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_app_handle.hpp"
#include "base/expected.hpp"
#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/state_registry.hpp"
#include "contracts/settings.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

struct DesktopSetup {
  platform::Shell* shell = nullptr;
  DesktopAppHandle* app = nullptr;
  commands::StateRegistry* states = nullptr;  // still open for registration
  const commands::CommandContext* context = nullptr;
  // Where the store bootstrap opens the store (absent when it found no data folder).
  std::optional<std::filesystem::path> store_folder;
  std::optional<std::future<std::optional<SettingsDocument>>> store_thread;
  std::int64_t start_time_ms = 0;
  std::vector<std::string> args;  // the process arguments, program path first
};

// Success, or the error of the step that failed (start-up then stops).
Expected<void, std::string> setup_app(DesktopSetup setup);

}  // namespace ondrel::app
