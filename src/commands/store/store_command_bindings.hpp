#pragma once
// The metadata-store commands: settings, workspace tab state, SQL files and documents, catalog
// snapshots and secure storage.

#include <array>

#include "commands/dispatch/command_binding.hpp"
#include "commands/store/catalog_snapshot_commands.hpp"
#include "commands/store/secure_storage_commands.hpp"
#include "commands/store/settings_commands.hpp"
#include "commands/store/sql_file_commands.hpp"
#include "commands/store/workspace_tab_state_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kStoreCommandBindings{
    async_binding<kLoadSettingsParameters, load_settings_command>("load_settings"),
    async_binding<kUpdateSettingsParameters, update_settings_command>("update_settings"),
    async_binding<kResetSettingsParameters, reset_settings_command>("reset_settings"),
    async_binding<kSaveWorkspaceTabStateParameters, save_workspace_tab_state_command>("save_workspace_tab_state"),
    async_binding<kLoadWorkspaceTabStateParameters, load_workspace_tab_state_command>("load_workspace_tab_state"),
    async_binding<kAttachSqlRootParameters, attach_sql_root_command>("attach_sql_root"),
    async_binding<kListSqlRootsParameters, list_sql_roots_command>("list_sql_roots"),
    async_binding<kListSqlFilesParameters, list_sql_files_command>("list_sql_files"),
    async_binding<kOpenSqlFileParameters, open_sql_file_command>("open_sql_file"),
    async_binding<kCreateSqlFileParameters, create_sql_file_command>("create_sql_file"),
    async_binding<kSaveSqlFileParameters, save_sql_file_command>("save_sql_file"),
    async_binding<kLoadWorkspaceSqlDraftParameters, load_workspace_sql_draft_command>("load_workspace_sql_draft"),
    async_binding<kSaveSqlDocumentParameters, save_sql_document_command>("save_sql_document"),
    async_binding<kDeleteCatalogSnapshotParameters, delete_catalog_snapshot_command>("delete_catalog_snapshot"),
    async_binding<kClearCatalogSnapshotsParameters, clear_catalog_snapshots_command>("clear_catalog_snapshots"),
    async_binding<kGetSecureStorageStatusParameters, get_secure_storage_status_command>("get_secure_storage_status"),
    async_binding<kActivateSecureStorageParameters, activate_secure_storage_command>("activate_secure_storage"),
    async_binding<kResetSecureStorageParameters, reset_secure_storage_command>("reset_secure_storage"),
};

}  // namespace ondrel::commands
