#pragma once
// The metadata-store commands: settings, workspace tab state, SQL files and documents, catalog
// snapshots and secure storage.

#include <array>

#include "commands/dispatch/dispatch_table.hpp"
#include "commands/store/catalog_snapshot_commands.hpp"
#include "commands/store/secure_storage_commands.hpp"
#include "commands/store/settings_commands.hpp"
#include "commands/store/sql_file_commands.hpp"
#include "commands/store/workspace_tab_state_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kStoreCommandBindings{
    async_binding("load_settings", load_settings_command),
    async_binding("update_settings", update_settings_command),
    async_binding("reset_settings", reset_settings_command),
    async_binding("save_workspace_tab_state", save_workspace_tab_state_command),
    async_binding("load_workspace_tab_state", load_workspace_tab_state_command),
    async_binding("attach_sql_root", attach_sql_root_command),
    async_binding("list_sql_roots", list_sql_roots_command),
    async_binding("list_sql_files", list_sql_files_command),
    async_binding("open_sql_file", open_sql_file_command),
    async_binding("create_sql_file", create_sql_file_command),
    async_binding("save_sql_file", save_sql_file_command),
    async_binding("load_workspace_sql_draft", load_workspace_sql_draft_command),
    async_binding("save_sql_document", save_sql_document_command),
    async_binding("delete_catalog_snapshot", delete_catalog_snapshot_command),
    async_binding("clear_catalog_snapshots", clear_catalog_snapshots_command),
    async_binding("get_secure_storage_status", get_secure_storage_status_command),
    async_binding("activate_secure_storage", activate_secure_storage_command),
    async_binding("reset_secure_storage", reset_secure_storage_command),
};

}  // namespace ondrel::commands
