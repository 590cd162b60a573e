// The desktop mode: become the user's one running instance (or hand this start to it), build the
// shell from the fixed configuration, start opening the store in the background, register the
// long-lived state objects, install the handlers and run the window event loop. The process ends
// from here with the exit code of the exit request, after the exit steps.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/application_commands.hpp"
#include "app/command_bridge.hpp"
#include "app/desktop_app_handle.hpp"
#include "app/desktop_instance.hpp"
#include "app/desktop_setup.hpp"
#include "app/exit_request.hpp"
#include "app/modes/modes.hpp"
#include "app/native_menu.hpp"
#include "app/second_start.hpp"
#include "app/shell_options.hpp"
#include "commands/dispatch/state_registry.hpp"
#include "commands/lifecycle/exit_steps.hpp"
#include "commands/window/window_reveal.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/sql_transactions/transaction_manager.hpp"
#include "core/open_requests/open_request_state.hpp"
#include "core/runtime/runtime.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/store/store_bootstrap.hpp"
#include "platform/large_stack_thread.hpp"
#include "platform/process_arguments.hpp"

namespace ondrel::app {
namespace {

constexpr int panic_exit_code = 101;
constexpr int refused_start_exit_code = 1;
constexpr std::size_t context_stack_bytes = 8u * 1024 * 1024;

[[noreturn]] void stop_start_up(const char* message) {
  std::fprintf(stderr, "ondrel: %s\n", message);
  std::fflush(nullptr);
  std::_Exit(panic_exit_code);
}

// Ends a start that must not run, before it has made any window.
[[noreturn]] void refuse_start(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(nullptr);
  std::_Exit(refused_start_exit_code);
}

// Everything the running application keeps; it lives until the process ends.
struct DesktopApplication {
  std::unique_ptr<platform::Shell> shell;
  std::unique_ptr<DesktopAppHandle> app;
  commands::StateRegistry states;
  std::unique_ptr<runtime::Runtime> runtime;
  commands::CommandContext context;
  std::atomic<bool> main_page_loaded{false};
  std::unique_ptr<platform::SingleInstanceGuard> instance;
};

// Shows window "main" when its page has loaded; before that, asks the reveal to show it even
// after a background launch.
void focus_main_window(DesktopApplication& desktop) {
  platform::Shell& shell = *desktop.shell;
  if (desktop.main_page_loaded) {
    if (!shell.has_window(main_window_label)) return;
    static_cast<void>(shell.unminimize(main_window_label));
    static_cast<void>(shell.show(main_window_label));
    static_cast<void>(shell.focus(main_window_label));
    return;
  }
  if (auto* reveal = desktop.states.find<commands::WindowReveal>()) reveal->reveal_requested = true;
}

// A second desktop start handed over its arguments and working folder (on the event loop).
void handle_second_instance(DesktopApplication& desktop, const platform::InstanceMessage& message) {
  if (second_start_action(message.args) == SecondStartAction::ignore) return;
  focus_main_window(desktop);
  auto inputs = open_requests::open_inputs_from_arguments(message.args, message.working_dir,
                                                          open_requests::OpenInputSource::second_start);
  if (inputs.empty()) return;
  if (auto* queue = desktop.states.find<open_requests::OpenRequestState>()) queue->queue(std::move(inputs));
  focus_main_window(desktop);
}

}  // namespace

int run_desktop_app() {
  const auto args = platform::process_arguments();

  // A start while another desktop instance of this user runs hands itself over and ends.
  auto claim = claim_desktop_instance(args);
  if (claim && claim->forwarded()) {
    if (claim->arguments_left_out > 0) {
      std::fprintf(stderr, "Ondrel handed this start to the running instance without its last %zu arguments\n",
                   claim->arguments_left_out);
    }
    return 0;
  }

  // The shell's options from the fixed configuration, on a thread with a large stack.
  std::optional<platform::ShellOptions> options;
  auto built = platform::run_on_thread_with_stack(context_stack_bytes,
                                                  [&options] { options = desktop_shell_options(app_config()); });
  if (!built) stop_start_up("unable to create thread with 8MiB stack");
  if (!options) stop_start_up("the generated application context failed during its creation");

  const std::int64_t start_time = store::start_time_now_ms();
  auto bootstrap = store::bootstrap_metadata_store(app_identifier, start_time);
  // However this start got past the single-instance guard, it never runs beside another process
  // on the same store; and without the guard it runs only while it holds the store.
  if (bootstrap.folder_refusal && bootstrap.folder_refusal->kind == store::StoreFolderRefusal::Kind::in_use) {
    refuse_start(store::store_folder_refusal_line(*bootstrap.data_folder, *bootstrap.folder_refusal) +
                 "; this start ends");
  }
  if (!claim) {
    if (!bootstrap.data_folder || bootstrap.folder_refusal) {
      refuse_start("Ondrel could not make sure it runs only once (" + claim.error() +
                   ") and could not lock its local store either; this start ends");
    }
    std::fprintf(stderr, "Ondrel runs without its single-instance guard: %s\n", claim.error().c_str());
  }

  // Never torn down: the process ends from inside this function.
  auto* desktop = new DesktopApplication();
  auto made = platform::make_shell(std::move(*options));
  if (!made) {
    std::fprintf(stderr, "ondrel: %s\n", made.error().c_str());
    stop_start_up("failed to build the Ondrel desktop application");
  }
  desktop->shell = std::move(*made);
  platform::Shell& shell = *desktop->shell;
  desktop->app = std::make_unique<DesktopAppHandle>(shell);
  desktop->runtime = std::make_unique<runtime::Runtime>();
  desktop->context = commands::CommandContext{desktop->app.get(), &desktop->states, desktop->runtime.get()};

  auto& states = desktop->states;
  states.manage(std::make_shared<open_requests::OpenRequestState>());
  shell.set_page_load_handler([desktop](std::string_view label, bool finished) {
    if (finished && label == main_window_label) desktop->main_page_loaded = true;
  });
  if (bootstrap.profiles) states.manage(bootstrap.profiles);
  if (bootstrap.secure_storage) states.manage(bootstrap.secure_storage);
  connections::EngineConnectors connectors;
  connectors.sqlite = std::make_shared<sqlite::SqliteEngineConnector>();
  auto connections = std::make_shared<connections::ConnectionManager>(std::move(connectors));
  auto transactions = std::make_shared<sql_transactions::TransactionManager>();
  // An editor's transaction record ends with the connection generation it names.
  connections->add_editor_end_listener([transactions](const std::string& editor_id, const std::string& session_id) {
    transactions->forget_generation(editor_id, session_id);
  });
  states.manage(std::move(connections));
  states.manage(std::move(transactions));
  states.manage(std::make_shared<commands::LaunchState>(commands::LaunchState{commands::started_in_background(args)}));
  states.manage(std::make_shared<commands::WindowReveal>());

  DesktopSetup setup;
  setup.shell = &shell;
  setup.app = desktop->app.get();
  setup.states = &states;
  setup.context = &desktop->context;
  setup.store_folder = bootstrap.data_folder;
  setup.store_thread = std::move(bootstrap.store_thread);
  setup.start_time_ms = start_time;
  setup.args = args;
  if (auto ready = setup_app(std::move(setup)); !ready) {
    std::fprintf(stderr, "ondrel: %s\n", ready.error().c_str());
    stop_start_up("failed to build the Ondrel desktop application");
  }

  shell.set_menu_handler([&shell](std::string_view item_id) {
    if (auto event = menu_event_for_item(item_id)) static_cast<void>(shell.emit(event->name, event->payload_json));
  });
  shell.set_command_handler(make_command_bridge(shell, [desktop](const platform::BridgeCall& call,
                                                                 platform::BridgeReply& reply) {
    return dispatch_page_call(desktop->context, call, reply);
  }));
  shell.set_exit_request_handler([desktop](int) { return prevent_exit(*desktop->shell, desktop->context); });

  if (claim) {
    desktop->instance = std::move(claim->guard);
    desktop->instance->set_handler([desktop](platform::InstanceMessage message) {
      desktop->shell->post(
          [desktop, message = std::move(message)] { handle_second_instance(*desktop, message); });
    });
  }

  const int exit_code = shell.run();
  desktop->app->event_loop_ended();
  commands::run_exit_steps(desktop->context);
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace ondrel::app
