#include "commands/store/sql_file_commands.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "commands/store/store_work_answer.hpp"

namespace ondrel::commands {

using store::ProfileStore;
using store::ProfileStoreState;

json::Read<AttachSqlRootArgument> AttachSqlRootArgument::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct AttachSqlRootRequest", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  AttachSqlRootArgument out;
  reader->required("workspaceId", out.request.workspace_id);
  reader->required("label", out.request.label);
  reader->required("path", out.request.path);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

namespace {
json::Read<sql_files::SqlFileRequest> read_sql_file_request(const Json& value, std::string_view expecting) {
  auto reader = json::RecordReader::open(value, expecting, 2);
  if (!reader) return Unexpected(std::move(reader).error());
  sql_files::SqlFileRequest out;
  reader->required("rootId", out.root_id);
  reader->required("relativePath", out.relative_path);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}
}  // namespace

json::Read<OpenSqlFileArgument> OpenSqlFileArgument::from_json(const Json& value) {
  auto request = read_sql_file_request(value, "struct OpenSqlFileRequest");
  if (!request) return Unexpected(std::move(request).error());
  return OpenSqlFileArgument{std::move(*request)};
}

json::Read<CreateSqlFileArgument> CreateSqlFileArgument::from_json(const Json& value) {
  auto request = read_sql_file_request(value, "struct CreateSqlFileRequest");
  if (!request) return Unexpected(std::move(request).error());
  return CreateSqlFileArgument{std::move(*request)};
}

json::Read<SaveSqlFileArgument> SaveSqlFileArgument::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SaveSqlFileRequest", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  SaveSqlFileArgument out;
  reader->required("rootId", out.request.root_id);
  reader->required("relativePath", out.request.relative_path);
  reader->required("content", out.request.content);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<ExportSqlFileArgument> ExportSqlFileArgument::from_json(const Json& value) {
  // A missing "overwrite" means false, but an explicit null is refused rather than guessed at.
  const Json* overwrite = value.is_array() ? (value.size() > 3 ? &value[3] : nullptr) : json::member(value, "overwrite");
  if (overwrite != nullptr && overwrite->is_null()) return Unexpected(json::invalid_type(*overwrite, "a boolean"));
  auto reader = json::RecordReader::open(value, "struct ExportSqlFileRequest", 4);
  if (!reader) return Unexpected(std::move(reader).error());
  ExportSqlFileArgument out;
  reader->optional("directory", out.request.directory);
  reader->required("fileName", out.request.file_name);
  reader->required("content", out.request.content);
  reader->defaulted("overwrite", out.request.overwrite);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<SqlFileActionArgument> SqlFileActionArgument::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SqlFileActionRequest", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  SqlFileActionArgument out;
  reader->optional("directory", out.request.directory);
  reader->required("fileName", out.request.file_name);
  reader->optional("toFileName", out.request.to_file_name);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<SaveSqlDocumentArgument> SaveSqlDocumentArgument::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SaveSqlDocumentRequest", 4);
  if (!reader) return Unexpected(std::move(reader).error());
  SaveSqlDocumentArgument out;
  reader->required("documentId", out.request.document_id);
  reader->required("revision", out.request.revision);
  reader->required("content", out.request.content);
  reader->optional("snapshotReason", out.request.snapshot_reason);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

asio::awaitable<void> attach_sql_root_command(CommandCall& call, AttachSqlRootArgument& argument,
                                              ProfileStoreState* state) {
  auto operation = [request = std::move(argument.request)](ProfileStore& store) {
    return sql_files::attach_sql_root(store, request);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> list_sql_roots_command(CommandCall& call, std::string& workspace_id, ProfileStoreState* state) {
  auto operation = [workspace_id = std::move(workspace_id)](ProfileStore& store) {
    return sql_files::list_sql_roots(store, workspace_id);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> list_sql_files_command(CommandCall& call, std::string& root_id, ProfileStoreState* state) {
  auto operation = [root_id = std::move(root_id)](ProfileStore& store) {
    return sql_files::list_sql_files(store, root_id);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> open_sql_file_command(CommandCall& call, OpenSqlFileArgument& argument,
                                            ProfileStoreState* state) {
  auto operation = [request = std::move(argument.request)](ProfileStore& store) {
    return sql_files::open_sql_file(store, request);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> create_sql_file_command(CommandCall& call, CreateSqlFileArgument& argument,
                                              ProfileStoreState* state) {
  auto operation = [request = std::move(argument.request)](ProfileStore& store) {
    return sql_files::create_sql_file(store, request);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> save_sql_file_command(CommandCall& call, SaveSqlFileArgument& argument,
                                            ProfileStoreState* state) {
  auto operation = [request = std::move(argument.request)](ProfileStore& store) {
    return sql_files::save_sql_file(store, request);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> load_workspace_sql_draft_command(CommandCall& call, std::string& workspace_id,
                                                       ProfileStoreState* state) {
  auto operation = [workspace_id = std::move(workspace_id)](ProfileStore& store) {
    return sql_files::load_workspace_sql_draft(store, workspace_id);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

asio::awaitable<void> save_sql_document_command(CommandCall& call, SaveSqlDocumentArgument& argument,
                                                ProfileStoreState* state) {
  auto operation = [request = std::move(argument.request)](ProfileStore& store) {
    return sql_files::save_sql_document(store, request);
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

}  // namespace ondrel::commands
