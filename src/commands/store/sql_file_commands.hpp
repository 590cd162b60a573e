#pragma once
// SQL folders attached to a workspace, the ".sql" files inside them, and the SQL documents kept in
// the store (the workspace's scratch draft among them).

#include <string>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/profile_store_state.hpp"
#include "contracts/json_reader.hpp"
#include "core/sql_files/sql_library_store.hpp"

namespace ondrel::commands {

// The request records as the page sends them: an object of camelCase keys, or an array of the
// values in declaration order.
struct AttachSqlRootArgument {
  sql_files::AttachSqlRootRequest request;
  static json::Read<AttachSqlRootArgument> from_json(const Json& value);
};
struct OpenSqlFileArgument {
  sql_files::SqlFileRequest request;
  static json::Read<OpenSqlFileArgument> from_json(const Json& value);
};
struct CreateSqlFileArgument {
  sql_files::SqlFileRequest request;
  static json::Read<CreateSqlFileArgument> from_json(const Json& value);
};
struct SaveSqlFileArgument {
  sql_files::SaveSqlFileRequest request;
  static json::Read<SaveSqlFileArgument> from_json(const Json& value);
};
struct ExportSqlFileArgument {
  sql_files::ExportSqlFileRequest request;
  static json::Read<ExportSqlFileArgument> from_json(const Json& value);
};
struct SqlFileActionArgument {
  sql_files::SqlFileActionRequest request;
  static json::Read<SqlFileActionArgument> from_json(const Json& value);
};
struct SaveSqlDocumentArgument {
  sql_files::SaveSqlDocumentRequest request;
  static json::Read<SaveSqlDocumentArgument> from_json(const Json& value);
};

inline constexpr auto kAttachSqlRootParameters =
    parameters(json_arg<AttachSqlRootArgument>("request"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> attach_sql_root_command(CommandCall& call, AttachSqlRootArgument& argument,
                                              store::ProfileStoreState* state);

inline constexpr auto kListSqlRootsParameters =
    parameters(json_arg<std::string>("workspaceId"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> list_sql_roots_command(CommandCall& call, std::string& workspace_id,
                                             store::ProfileStoreState* state);

inline constexpr auto kListSqlFilesParameters =
    parameters(json_arg<std::string>("rootId"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> list_sql_files_command(CommandCall& call, std::string& root_id,
                                             store::ProfileStoreState* state);

inline constexpr auto kOpenSqlFileParameters =
    parameters(json_arg<OpenSqlFileArgument>("request"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> open_sql_file_command(CommandCall& call, OpenSqlFileArgument& argument,
                                            store::ProfileStoreState* state);

inline constexpr auto kCreateSqlFileParameters =
    parameters(json_arg<CreateSqlFileArgument>("request"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> create_sql_file_command(CommandCall& call, CreateSqlFileArgument& argument,
                                              store::ProfileStoreState* state);

inline constexpr auto kSaveSqlFileParameters =
    parameters(json_arg<SaveSqlFileArgument>("request"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> save_sql_file_command(CommandCall& call, SaveSqlFileArgument& argument,
                                            store::ProfileStoreState* state);

inline constexpr auto kLoadWorkspaceSqlDraftParameters =
    parameters(json_arg<std::string>("workspaceId"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> load_workspace_sql_draft_command(CommandCall& call, std::string& workspace_id,
                                                       store::ProfileStoreState* state);

inline constexpr auto kSaveSqlDocumentParameters =
    parameters(json_arg<SaveSqlDocumentArgument>("request"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> save_sql_document_command(CommandCall& call, SaveSqlDocumentArgument& argument,
                                                store::ProfileStoreState* state);

}  // namespace ondrel::commands
