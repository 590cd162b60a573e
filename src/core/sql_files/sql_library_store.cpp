#include "core/sql_files/sql_library_store.hpp"

#include <limits>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "core/store/store_transaction.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::sql_files {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

// Missing → false; failure → none.
std::optional<bool> workspace_exists(sqlite3* db, const std::string& workspace_id) {
  auto query = Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE id = ?1)");
  if (!query) return std::nullopt;
  query->bind(1, workspace_id);
  auto row = query->step();
  if (!row || !*row) return std::nullopt;
  return query->column_int(0) != 0;
}

std::optional<SqlDocument> document_from_row(const Statement& row) {
  std::int64_t revision = row.column_int(4);
  if (row.column_type(4) != SQLITE_INTEGER || revision < 0 ||
      revision > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return SqlDocument{row.column_text(0), row.column_text(1), row.column_text(2), row.column_text(3),
                     static_cast<std::uint32_t>(revision), row.column_text(5)};
}

}  // namespace

Json SqlRoot::to_json() const {
  Json out = Json::object();
  out["id"] = id;
  out["workspaceId"] = workspace_id;
  out["label"] = label;
  out["path"] = path;
  return out;
}

Json SqlDocument::to_json() const {
  Json out = Json::object();
  out["id"] = id;
  out["workspaceId"] = workspace_id;
  out["title"] = title;
  out["content"] = content;
  out["revision"] = revision;
  out["updatedAt"] = updated_at;
  return out;
}

Expected<SqlRoot, AppError> attach_sql_root(store::ProfileStore& store, const AttachSqlRootRequest& request) {
  std::string label(utf8::trim_white_space(request.label));
  std::string path_text(utf8::trim_white_space(request.path));
  if (path_text.empty() || path_text.find('\0') != std::string::npos) return Unexpected(sql_state_invalid());
  auto canonical = canonical_directory(path_text);
  if (!canonical || label.empty()) return Unexpected(sql_state_invalid());
  std::string stored_path = utf8::to_valid(canonical->string());

  return store.with_connection([&](sqlite3* db) -> Expected<SqlRoot, AppError> {
    auto exists = workspace_exists(db, request.workspace_id);
    if (!exists) return Unexpected(unavailable());
    if (!*exists) return Unexpected(sql_state_invalid());
    auto id = platform::random_uuid_v4();
    if (!id) return Unexpected(unavailable());
    auto insert = Statement::prepare(db, "INSERT INTO sql_roots(id, workspace_id, label, path) VALUES (?1, ?2, ?3, ?4)");
    if (!insert || !insert->bind(1, *id).bind(2, request.workspace_id).bind(3, label).bind(4, stored_path).run()) {
      return Unexpected(sql_state_invalid());
    }
    return SqlRoot{*id, request.workspace_id, label, stored_path};
  });
}

Expected<std::vector<SqlRoot>, AppError> list_sql_roots(store::ProfileStore& store, const std::string& workspace_id) {
  return store.with_connection([&](sqlite3* db) -> Expected<std::vector<SqlRoot>, AppError> {
    auto query = Statement::prepare(
        db, "SELECT id, workspace_id, label, path FROM sql_roots WHERE workspace_id = ?1 ORDER BY label COLLATE NOCASE");
    if (!query) return Unexpected(unavailable());
    query->bind(1, workspace_id);
    std::vector<SqlRoot> roots;
    while (true) {
      auto row = query->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) break;
      roots.push_back(SqlRoot{query->column_text(0), query->column_text(1), query->column_text(2), query->column_text(3)});
    }
    return roots;
  });
}

Expected<std::filesystem::path, AppError> resolve_sql_root(store::ProfileStore& store, const std::string& root_id) {
  ONDREL_ASSIGN_OR_RETURN(auto stored, store.with_connection([&](sqlite3* db) -> Expected<std::string, AppError> {
    auto query = Statement::prepare(db, "SELECT path FROM sql_roots WHERE id = ?1");
    if (!query) return Unexpected(sql_state_invalid());
    query->bind(1, root_id);
    auto row = query->step();
    if (!row || !*row) return Unexpected(sql_state_invalid());
    return query->column_text(0);
  }));
  return canonical_directory(stored);
}

Expected<std::vector<SqlFileEntry>, AppError> list_sql_files(store::ProfileStore& store, const std::string& root_id) {
  ONDREL_ASSIGN_OR_RETURN(auto root, resolve_sql_root(store, root_id));
  return list_sql_files_under(root, root_id);
}

Expected<SqlLibraryFile, AppError> open_sql_file(store::ProfileStore& store, const SqlFileRequest& request) {
  ONDREL_ASSIGN_OR_RETURN(auto root, resolve_sql_root(store, request.root_id));
  return open_sql_file_under(root, request.root_id, request.relative_path);
}

Expected<SqlLibraryFile, AppError> create_sql_file(store::ProfileStore& store, const SqlFileRequest& request) {
  ONDREL_ASSIGN_OR_RETURN(auto root, resolve_sql_root(store, request.root_id));
  return create_sql_file_under(root, request.root_id, request.relative_path);
}

Expected<void, AppError> save_sql_file(store::ProfileStore& store, const SaveSqlFileRequest& request) {
  if (request.content.size() > kSqlFileMaxBytes) return Unexpected(sql_state_invalid());
  ONDREL_ASSIGN_OR_RETURN(auto root, resolve_sql_root(store, request.root_id));
  return save_sql_file_under(root, request.relative_path, request.content);
}

Expected<SqlDocument, AppError> load_sql_document(sqlite3* db, const std::string& document_id) {
  auto query = Statement::prepare(
      db, "SELECT id, workspace_id, title, content, revision, updated_at FROM sql_documents WHERE id = ?1");
  if (!query) return Unexpected(unavailable());
  query->bind(1, document_id);
  auto row = query->step();
  if (!row || !*row) return Unexpected(unavailable());
  auto document = document_from_row(*query);
  if (!document) return Unexpected(unavailable());
  return *document;
}

Expected<SqlDocument, AppError> load_workspace_sql_draft(store::ProfileStore& store, const std::string& workspace_id) {
  if (blank(workspace_id)) return Unexpected(sql_state_invalid());
  return store.with_connection([&](sqlite3* db) -> Expected<SqlDocument, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<SqlDocument, AppError> {
      auto exists = workspace_exists(db, workspace_id);
      if (!exists) return Unexpected(unavailable());
      if (!*exists) return Unexpected(sql_state_invalid());

      auto query = Statement::prepare(db,
                                      "SELECT id, workspace_id, title, content, revision, updated_at FROM sql_documents "
                                      "WHERE workspace_id = ?1 AND title = ?2");
      if (!query) return Unexpected(unavailable());
      query->bind(1, workspace_id).bind(2, std::string_view(kScratchDocumentTitle));
      auto row = query->step();
      if (!row) return Unexpected(unavailable());
      std::optional<SqlDocument> document;
      if (*row) {
        document = document_from_row(*query);
        if (!document) return Unexpected(unavailable());
      } else {
        auto id = platform::random_uuid_v4();
        if (!id) return Unexpected(unavailable());
        auto insert = Statement::prepare(
            db, "INSERT INTO sql_documents(id, workspace_id, title, content, revision) VALUES (?1, ?2, ?3, '', 1)");
        if (!insert || !insert->bind(1, *id).bind(2, workspace_id).bind(3, std::string_view(kScratchDocumentTitle)).run()) {
          return Unexpected(unavailable());
        }
        ONDREL_ASSIGN_OR_RETURN(auto loaded, load_sql_document(db, *id));
        document = std::move(loaded);
      }
      return std::move(*document);
    });
  });
}

Expected<SqlDocument, AppError> save_sql_document(store::ProfileStore& store, const SaveSqlDocumentRequest& request) {
  if (blank(request.document_id) || request.revision == 0 || request.content.size() > kSqlFileMaxBytes) {
    return Unexpected(sql_state_invalid());
  }
  return store.with_connection([&](sqlite3* db) -> Expected<SqlDocument, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<SqlDocument, AppError> {
      auto current = Statement::prepare(db, "SELECT revision FROM sql_documents WHERE id = ?1");
      if (!current) return Unexpected(unavailable());
      current->bind(1, request.document_id);
      auto row = current->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) return Unexpected(sql_state_invalid());
      // Another save came first: the page must reload before it can save again.
      if (current->column_int(0) != static_cast<std::int64_t>(request.revision)) {
        return Unexpected(sql_state_invalid());
      }
      const std::int64_t next = static_cast<std::int64_t>(request.revision) + 1;
      if (next > std::numeric_limits<std::uint32_t>::max()) return Unexpected(sql_state_invalid());

      auto update = Statement::prepare(
          db, "UPDATE sql_documents SET content = ?1, revision = ?2, updated_at = CURRENT_TIMESTAMP WHERE id = ?3");
      if (!update || !update->bind(1, request.content).bind(2, next).bind(3, request.document_id).run()) {
        return Unexpected(unavailable());
      }
      if (request.snapshot_reason && !blank(*request.snapshot_reason)) {
        auto id = platform::random_uuid_v4();
        if (!id) return Unexpected(unavailable());
        auto snapshot = Statement::prepare(
            db, "INSERT INTO sql_document_snapshots(id, document_id, revision, content, reason) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!snapshot || !snapshot->bind(1, *id)
                              .bind(2, request.document_id)
                              .bind(3, next)
                              .bind(4, request.content)
                              .bind(5, utf8::trim_white_space(*request.snapshot_reason))
                              .run()) {
          return Unexpected(unavailable());
        }
      }
      ONDREL_ASSIGN_OR_RETURN(auto saved, load_sql_document(db, request.document_id));
      return saved;
    });
  });
}

}  // namespace ondrel::sql_files
