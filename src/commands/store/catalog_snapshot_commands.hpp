#pragma once
// "delete_catalog_snapshot" and "clear_catalog_snapshots": dropping the saved catalog views.

#include <asio/awaitable.hpp>

#include <string>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

inline constexpr auto kDeleteCatalogSnapshotParameters =
    parameters(json_arg<std::string>("profileId"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> delete_catalog_snapshot_command(CommandCall& call, std::string& profile_id,
                                                      store::ProfileStoreState* state);

inline constexpr auto kClearCatalogSnapshotsParameters = parameters(state_arg<store::ProfileStoreState>());
asio::awaitable<void> clear_catalog_snapshots_command(CommandCall& call, store::ProfileStoreState* state);

}  // namespace ondrel::commands
