#include "commands/connections/table_list_commands.hpp"

#include <utility>

#include "commands/connections/profile_store_access.hpp"
#include "commands/dispatch/command_answer.hpp"
#include "core/runtime/offload.hpp"

namespace ondrel::commands {

asio::awaitable<void> list_postgres_tables_command(CommandCall& call, std::string& profile_id, bool& refresh,
                                                   store::ProfileStoreState* profile_store,
                                                   connections::ConnectionManager* connections) {
  auto load = [profile_store, profile_id] { return load_profile_from_ready_store(*profile_store, profile_id); };
  auto loaded = co_await runtime::run_blocking(std::move(load));
  if (!loaded) {
    call.reject(loaded.error().to_json());
    co_return;
  }
  auto opened = co_await connections->open_profile_session(*loaded);
  profiles::wipe_secrets(*loaded);
  if (!opened) {
    call.reject(opened.error().to_json());
    co_return;
  }
  auto list = co_await connections->load_table_metadata(profile_id, refresh);
  answer(call, std::move(list));
}

}  // namespace ondrel::commands
