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

#include "commands/headless_shell.hpp"
#include "commands/window_reveal.hpp"
#include "commands/window_reveal_tasks.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands::window_testing {

// Polls `done` until it holds; false when it did not within a generous grace period.
bool eventually(const std::function<bool()>& done);

// A fake window; a refusal makes every operation on it fail with that text.
HeadlessWindow fake_window(bool visible, std::string title = {}, std::optional<std::string> refusal = std::nullopt);

// The rejection text of an argument that failed to decode.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail);

// Registers what start-up registers for the reveal, on a fresh process state: start-up waits of
// nothing, a deferred start-up flag of the shell's own, the reveal flags and the launch state.
// Answers the reveal flags.
std::shared_ptr<WindowReveal> manage_startup_states(HeadlessShell& shell, bool background);

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands();
  ~WindowCommands() override;

  ShellAnswer call(std::string_view name, Json payload = Json::object()) { return shell_.call(name, std::move(payload)); }

  // Registers the reveal flags as start-up does; answers the reveal flags.
  std::shared_ptr<WindowReveal> manage_reveal(bool background);
  // Runs the fallback task to its end.
  void run_fallback();

  runtime::Runtime runtime_{runtime::RuntimeOptions{.worker_threads = 2}};
  HeadlessShell shell_{runtime_};
  // What the setup hook hands to the fallback: lives as long as the application.
  CommandContext context_{&shell_, &shell_.states(), &runtime_};
};

}  // namespace ondrel::commands::window_testing
