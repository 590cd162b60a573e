#pragma once
// SQL folders attached to a workspace, the ".sql" files inside them, and the SQL documents kept in
// the store (the workspace's scratch draft among them).

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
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
struct SaveSqlDocumentArgument {
  sql_files::SaveSqlDocumentRequest request;
  static json::Read<SaveSqlDocumentArgument> from_json(const Json& value);
};

asio::awaitable<void> attach_sql_root_command(CommandCall& call);
asio::awaitable<void> list_sql_roots_command(CommandCall& call);
asio::awaitable<void> list_sql_files_command(CommandCall& call);
asio::awaitable<void> open_sql_file_command(CommandCall& call);
asio::awaitable<void> create_sql_file_command(CommandCall& call);
asio::awaitable<void> save_sql_file_command(CommandCall& call);
asio::awaitable<void> load_workspace_sql_draft_command(CommandCall& call);
asio::awaitable<void> save_sql_document_command(CommandCall& call);

}  // namespace ondrel::commands
