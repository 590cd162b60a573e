#pragma once
// The window commands end to end: the headless shell with fake windows dispatching the
// application's own table, start-up waits shortened to nothing and a deferred start-up flag of the
// test's own, so that every test starts from a fresh process state.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../support/headless_commands.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "commands/window/window_reveal.hpp"
#include "commands/window/window_reveal_tasks.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands::window_testing {

using testing::eventually;
using testing::invalid_args;

// A fake window; a refusal makes every operation on it fail with that text.
HeadlessWindow fake_window(bool visible, std::string title = {}, std::optional<std::string> refusal = std::nullopt);

// Registers what start-up registers for the reveal, on a fresh process state: start-up waits of
// nothing, a deferred start-up flag of the shell's own, the reveal flags and the launch state.
// Answers the reveal flags.
std::shared_ptr<WindowReveal> manage_startup_states(HeadlessShell& shell, bool background);

class WindowCommands : public testing::HeadlessCommands {
 protected:
  WindowCommands();

  // Registers the reveal flags as start-up does; answers the reveal flags.
  std::shared_ptr<WindowReveal> manage_reveal(bool background);
  // Runs the fallback task to its end.
  void run_fallback();
};

}  // namespace ondrel::commands::window_testing
