#include "commands/store/catalog_snapshot_commands.hpp"

#include <string>
#include <utility>

#include "commands/dispatch/command_parameters.hpp"
#include "commands/store/store_work_answer.hpp"
#include "core/store/catalog_snapshots.hpp"

namespace ondrel::commands {

using store::ProfileStore;
using store::ProfileStoreState;

asio::awaitable<void> delete_catalog_snapshot_command(CommandCall& call) {
  auto decoded = decode_parameters(call, json_arg<std::string>("profileId"), state_arg<ProfileStoreState>("profiles"));
  if (!decoded) co_return call.reject_text(std::move(decoded).error());
  auto& [profile_id, state] = *decoded;
  auto operation = [profile_id = std::move(profile_id)](ProfileStore& store) {
    return store::delete_catalog_snapshot(store, profile_id);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> clear_catalog_snapshots_command(CommandCall& call) {
  auto decoded = decode_parameters(call, state_arg<ProfileStoreState>("profiles"));
  if (!decoded) co_return call.reject_text(std::move(decoded).error());
  auto& [state] = *decoded;
  auto operation = [](ProfileStore& store) { return store::clear_catalog_snapshots(store); };
  co_await answer_store_work(call, *state, std::move(operation));
}

}  // namespace ondrel::commands
