#pragma once
// SQL folders attached to a workspace and SQL documents kept in the store. The store lock is held
// only for the row work; file work under a root runs after it is released.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "contracts/json.hpp"
#include "core/sql_files/sql_root_paths.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::sql_files {

struct SqlRoot {
  std::string id;
  std::string workspace_id;
  std::string label;
  std::string path;
  Json to_json() const;
};

struct AttachSqlRootRequest {
  std::string workspace_id;
  std::string label;
  std::string path;
};

struct SqlFileRequest {
  std::string root_id;
  std::string relative_path;
};

struct SaveSqlFileRequest {
  std::string root_id;
  std::string relative_path;
  std::string content;
};

struct SqlDocument {
  std::string id;
  std::string workspace_id;
  std::string title;
  std::string content;
  std::uint32_t revision = 0;
  std::string updated_at;
  Json to_json() const;
};

// Writing editor SQL into a folder the user picked (the SQL library folder without one).
struct ExportSqlFileRequest {
  std::optional<std::string> directory;
  std::string file_name;
  std::string content;
  bool overwrite = false;
};

// Trash, duplicate or rename one file of a folder (the SQL library folder without one).
struct SqlFileActionRequest {
  std::optional<std::string> directory;
  std::string file_name;
  std::optional<std::string> to_file_name;
};

struct SaveSqlDocumentRequest {
  std::string document_id;
  std::uint32_t revision = 0;
  std::string content;
  std::optional<std::string> snapshot_reason;
};

inline constexpr const char* kScratchDocumentTitle = "Scratch SQL";

Expected<SqlRoot, AppError> attach_sql_root(store::ProfileStore& store, const AttachSqlRootRequest& request);
Expected<std::vector<SqlRoot>, AppError> list_sql_roots(store::ProfileStore& store, const std::string& workspace_id);
// The root folder's canonical path, checked again (the folder may have moved or gone).
Expected<std::filesystem::path, AppError> resolve_sql_root(store::ProfileStore& store, const std::string& root_id);

Expected<std::vector<SqlFileEntry>, AppError> list_sql_files(store::ProfileStore& store, const std::string& root_id);
Expected<SqlLibraryFile, AppError> open_sql_file(store::ProfileStore& store, const SqlFileRequest& request);
Expected<SqlLibraryFile, AppError> create_sql_file(store::ProfileStore& store, const SqlFileRequest& request);
Expected<void, AppError> save_sql_file(store::ProfileStore& store, const SaveSqlFileRequest& request);

// The workspace's scratch document, created empty at revision 1 on first use.
Expected<SqlDocument, AppError> load_workspace_sql_draft(store::ProfileStore& store, const std::string& workspace_id);
// Saves only when the stored revision is the one the page last loaded; answers the stored document.
Expected<SqlDocument, AppError> save_sql_document(store::ProfileStore& store, const SaveSqlDocumentRequest& request);
// One row by id; a missing row or a revision out of range is a store failure.
Expected<SqlDocument, AppError> load_sql_document(sqlite3* db, const std::string& document_id);

}  // namespace ondrel::sql_files
