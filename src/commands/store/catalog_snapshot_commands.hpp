#pragma once
// "delete_catalog_snapshot" and "clear_catalog_snapshots": dropping the saved catalog views.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

asio::awaitable<void> delete_catalog_snapshot_command(CommandCall& call);
asio::awaitable<void> clear_catalog_snapshots_command(CommandCall& call);

}  // namespace ondrel::commands
