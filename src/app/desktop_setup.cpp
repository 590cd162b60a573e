#include "app/desktop_setup.hpp"

#include <cstdio>
#include <memory>
#include <system_error>

#include "app/app_config.hpp"
#include "app/connection_monitor_start.hpp"
#include "app/main_window_tracking.hpp"
#include "app/native_menu.hpp"
#include "app/window_backdrop.hpp"
#include "app/window_state.hpp"
#include "commands/window/window_reveal.hpp"
#include "commands/window/window_reveal_tasks.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/open_requests/open_request_state.hpp"
#include "core/runtime/runtime.hpp"
#include "platform/data_folder.hpp"
#include "platform/private_files.hpp"

namespace ondrel::app {
namespace {

void error_line(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Compares two folders component by component, after making both absolute.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const auto left = std::filesystem::weakly_canonical(a, error);
  if (error) return a.lexically_normal() == b.lexically_normal();
  const auto right = std::filesystem::weakly_canonical(b, error);
  if (error) return a.lexically_normal() == b.lexically_normal();
  return std::equal(left.begin(), left.end(), right.begin(), right.end());
}

template <class T>
T& required_state(commands::StateRegistry& states) {
  T* object = states.find<T>();
  // Registered by the desktop construction before the hook; missing is a programming fault.
  if (object == nullptr) {
    std::fputs("Ondrel's setup hook found a state object missing\n", stderr);
    std::abort();
  }
  return *object;
}

}  // namespace

Expected<void, std::string> setup_app(DesktopSetup setup) {
  platform::Shell& shell = *setup.shell;
  commands::StateRegistry& states = *setup.states;
  const commands::CommandContext& context = *setup.context;
  auto& reveal = required_state<commands::WindowReveal>(states);
  auto& connections = required_state<connections::ConnectionManager>(states);
  auto& open_requests = required_state<open_requests::OpenRequestState>(states);
  const std::string_view main = main_window_label;

  // 1. Backdrop.
  if (auto line = apply_main_window_backdrop(shell.has_window(main), apply_platform_backdrop)) error_line(*line);

  // 2. Data folder.
  auto data_folder = platform::application_data_folder();
  if (!data_folder) return Unexpected(data_folder.error());
  if (auto ready = platform::ensure_private_folder(*data_folder); !ready) return Unexpected(ready.error());

  // 3. The store should open inside the folder resolved here.
  if (!setup.store_folder) {
    error_line("Ondrel could not tell where its store opens; its data folder is " + data_folder->string());
  } else if (!same_folder(*setup.store_folder, *data_folder)) {
    error_line("Ondrel's store opens in " + setup.store_folder->string() + ", outside its data folder " +
               data_folder->string());
  }

  // 5. Reveal fallback.
  context.runtime->spawn([&context]() -> asio::awaitable<void> { co_await commands::reveal_window_fallback(context); });

  // 9. Window restore and tracking.
  if (shell.has_window(main)) {
    auto tracker = restore_main_window(shell, *data_folder / window_state_file_name);
    states.manage(tracker);
    setup.app->set_window_state(tracker);
    track_main_window(shell, tracker, [&reveal] { return reveal.revealed.load(); });
  }

  // 10. Sample database.
  connections.set_sample_database_path(*data_folder / "samples" / "ondrel-sample.db");

  // 11. The services that need the store start once its thread has answered. None of them is
  // part of this build yet, so the job only collects the answer.
  if (setup.store_thread) {
    auto thread = std::make_shared<std::future<std::optional<SettingsDocument>>>(std::move(*setup.store_thread));
    context.runtime->blocking_pool().submit([thread](const std::string*) {
      if (thread->valid()) thread->wait();
    });
  }

  // The connection monitor runs for the life of the process; its profile loads wait for the store.
  start_connection_monitor(context, states);

  // 12 and 14. Links the process was started with, and its own arguments with the working folder.
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  open_requests.queue(open_requests::open_inputs_from_arguments(setup.args, error ? std::string() : cwd.string(),
                                                                open_requests::OpenInputSource::launch_argument));

  // 15. Native menu, installed with its bar hidden: the page draws its own title bar.
  if (auto installed = shell.set_menu(built_in_menu(), false); !installed) return Unexpected(installed.error());
  return {};
}

}  // namespace ondrel::app
