#pragma once
// What every command test shares: a runtime and the headless shell dispatching the application's
// own table, the page's text for an argument that failed to decode, and waiting on a condition
// with a deadline.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands::testing {

// Polls `done` until it holds; false when it did not within a generous grace period.
bool eventually(const std::function<bool()>& done);

// The rejection text of an argument that failed to decode.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail);

class HeadlessCommands : public ::testing::Test {
 protected:
  // Tasks a command left behind hold the shell's context: the runtime stops before the shell goes.
  ~HeadlessCommands() override { runtime_.shutdown(); }

  ShellAnswer call(std::string_view name, Json payload = Json::object()) { return shell_.call(name, std::move(payload)); }

  runtime::Runtime runtime_{runtime::RuntimeOptions{.worker_threads = 2}};
  HeadlessShell shell_{runtime_};
  // What the setup hook hands to start-up tasks: lives as long as the application.
  CommandContext context_{&shell_, &shell_.states(), &runtime_};
};

}  // namespace ondrel::commands::testing
