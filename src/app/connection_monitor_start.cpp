#include "app/connection_monitor_start.hpp"

#include <string>
#include <utility>

#include "commands/connections/profile_store_access.hpp"
#include "core/connection_monitor/connection_monitor.hpp"
#include "core/runtime/offload.hpp"
#include "core/runtime/runtime.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::app {

void start_connection_monitor(const commands::CommandContext& context, const commands::StateRegistry& states) {
  auto* manager = states.find<connections::ConnectionManager>();
  auto* profiles = states.find<store::ProfileStoreState>();
  if (manager == nullptr || profiles == nullptr || context.runtime == nullptr || context.app == nullptr) return;

  connection_monitor::MonitorContext monitor;
  monitor.manager = manager;
  // The store answers on the blocking pool: it may still be opening, and it reads a file.
  monitor.load_profile = [profiles](std::string profile_id)
      -> asio::awaitable<Expected<profiles::SavedProfile, AppError>> {
    auto load = [profiles, profile_id = std::move(profile_id)]() {
      return commands::load_profile_from_ready_store(*profiles, profile_id);
    };
    co_return co_await runtime::run_blocking(std::move(load));
  };
  commands::AppHandle* app = context.app;
  monitor.emit = [app](std::string_view event, const Json& payload) { return app->emit(event, payload); };
  context.runtime->spawn([monitor = std::move(monitor)]() mutable -> asio::awaitable<void> {
    co_await connection_monitor::run_connection_monitor(std::move(monitor));
  });
}

}  // namespace ondrel::app
