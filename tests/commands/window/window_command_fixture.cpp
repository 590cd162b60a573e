#include "window_command_fixture.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

namespace ondrel::commands::window_testing {

HeadlessWindow fake_window(bool visible, std::string title, std::optional<std::string> refusal) {
  HeadlessWindow window;
  window.visible = visible;
  window.title = std::move(title);
  window.refusal = std::move(refusal);
  return window;
}

std::shared_ptr<WindowReveal> manage_startup_states(HeadlessShell& shell, bool background) {
  shell.states().manage(std::make_shared<StartupWaits>(StartupWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0)}));
  shell.states().manage(std::make_shared<DeferredStartupFlag>());
  auto reveal = std::make_shared<WindowReveal>();
  shell.states().manage(reveal);
  shell.states().manage(std::make_shared<LaunchState>(LaunchState{background}));
  return reveal;
}

WindowCommands::WindowCommands() {
  shell_.states().manage(std::make_shared<StartupWaits>(StartupWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0)}));
  shell_.states().manage(std::make_shared<DeferredStartupFlag>());
}

std::shared_ptr<WindowReveal> WindowCommands::manage_reveal(bool background) {
  auto reveal = std::make_shared<WindowReveal>();
  shell_.states().manage(reveal);
  shell_.states().manage(std::make_shared<LaunchState>(LaunchState{background}));
  return reveal;
}

void WindowCommands::run_fallback() {
  const CommandContext& context = context_;
  asio::co_spawn(runtime_.task_executor(), [&context] { return reveal_window_fallback(context); }, asio::use_future)
      .get();
}

}  // namespace ondrel::commands::window_testing
