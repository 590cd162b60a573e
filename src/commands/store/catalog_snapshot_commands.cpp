#include "commands/store/catalog_snapshot_commands.hpp"

#include <string>
#include <utility>

#include "commands/store/store_work_answer.hpp"
#include "core/store/catalog_snapshots.hpp"

namespace ondrel::commands {

using store::ProfileStore;
using store::ProfileStoreState;

asio::awaitable<void> delete_catalog_snapshot_command(CommandCall& call, std::string& profile_id,
                                                      ProfileStoreState* state) {
  auto operation = [profile_id = std::move(profile_id)](ProfileStore& store) {
    return store::delete_catalog_snapshot(store, profile_id);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> clear_catalog_snapshots_command(CommandCall& call, ProfileStoreState* state) {
  auto operation = [](ProfileStore& store) { return store::clear_catalog_snapshots(store); };
  co_await answer_store_work(call, *state, std::move(operation));
}

}  // namespace ondrel::commands
