#include "core/store/catalog_snapshots.hpp"

#include <cstdio>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"

namespace ondrel::store {
namespace {

// One column value with its storage class, so that 5432 and '5432' give different identities.
std::string render_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer(" + std::to_string(sqlite3_column_int64(statement, column)) + ")";
    case SQLITE_FLOAT: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
      return std::string("Real(") + text + ")";
    }
    case SQLITE_TEXT: {
      const auto* bytes = sqlite3_column_text(statement, column);
      const std::string_view value(reinterpret_cast<const char*>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      std::string quoted = "Text(\"";
      for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
          quoted += '\\';
          quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          quoted += escaped;
        } else {
          quoted += c;
        }
      }
      return quoted + "\")";
    }
    default: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      std::string list = "Blob([";
      for (int i = 0; i < size; ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(bytes[i]);
      }
      return list + "])";
    }
  }
}

}  // namespace

Json CatalogSnapshot::to_json() const {
  Json value = Json::object();
  value["profileId"] = profile_id;
  value["databaseName"] = database_name;
  value["payloadJson"] = payload_json;
  value["savedAt"] = saved_at;
  return value;
}

Expected<std::optional<ConnectionIdentity>, AppError> load_connection_identity(sqlite3* db,
                                                                               const std::string& profile_id) {
  auto statement = Statement::prepare(
      db,
      "SELECT engine, host, port, database_name, username, ssh_host, ssh_port, ssh_username "
      "FROM connection_profiles WHERE id = ?1");
  if (!statement) return Unexpected(profile_store_unavailable());
  statement->bind(1, profile_id);
  auto row = statement->step();
  if (!row) return Unexpected(profile_store_unavailable());
  if (!*row) return std::optional<ConnectionIdentity>{};
  ConnectionIdentity identity;
  for (int column = 0; column < 8; ++column) {
    if (column > 0) identity.target += "\x1f";
    identity.target += render_value(statement->get(), column);
  }
  if (statement->column_type(3) == SQLITE_TEXT) identity.database_name = statement->column_text(3);
  return std::optional<ConnectionIdentity>{std::move(identity)};
}

Expected<void, AppError> prune_catalog_snapshots(sqlite3* db, const std::string& profile_id) {
  ONDREL_ASSIGN_OR_RETURN(auto identity, load_connection_identity(db, profile_id));
  if (!identity.has_value()) return {};
  auto statement = Statement::prepare(db, "DELETE FROM catalog_snapshots WHERE profile_id = ?1 AND target <> ?2");
  if (!statement || !statement->bind(1, profile_id).bind(2, identity->target).run()) {
    return Unexpected(profile_store_unavailable());
  }
  return {};
}

Expected<std::optional<CatalogSnapshot>, AppError> load_catalog_snapshot(ProfileStore& store,
                                                                         const std::string& profile_id) {
  using Result = Expected<std::optional<CatalogSnapshot>, AppError>;
  return store.with_connection([&](sqlite3* db) -> Result {
    ONDREL_ASSIGN_OR_RETURN(auto identity, load_connection_identity(db, profile_id));
    if (!identity.has_value()) return std::optional<CatalogSnapshot>{};
    auto statement =
        Statement::prepare(db, "SELECT target, payload_json, saved_at FROM catalog_snapshots WHERE profile_id = ?1");
    if (!statement) return Unexpected(profile_store_unavailable());
    statement->bind(1, profile_id);
    auto row = statement->step();
    if (!row) return Unexpected(profile_store_unavailable());
    if (!*row) return std::optional<CatalogSnapshot>{};
    if (statement->column_text(0) != identity->target) {
      // The connection was edited since: the snapshot describes another database.
      ONDREL_RETURN_IF_ERROR(prune_catalog_snapshots(db, profile_id));
      return std::optional<CatalogSnapshot>{};
    }
    return std::optional<CatalogSnapshot>{
        CatalogSnapshot{profile_id, identity->database_name, statement->column_text(1), statement->column_text(2)}};
  });
}

Expected<void, AppError> save_catalog_snapshot(ProfileStore& store, const SaveCatalogSnapshotRequest& request) {
  if (utf8::trim_white_space(request.profile_id).empty() || request.payload_json.size() > kMaxCatalogSnapshotBytes ||
      !json::parse(request.payload_json)) {
    return Unexpected(invalid_application_metadata());
  }
  return store.with_connection([&](sqlite3* db) -> Expected<void, AppError> {
    ONDREL_ASSIGN_OR_RETURN(auto identity, load_connection_identity(db, request.profile_id));
    if (!identity.has_value()) return Unexpected(profile_not_found());
    auto statement = Statement::prepare(
        db,
        "INSERT INTO catalog_snapshots (profile_id, database_name, target, payload_json) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT(profile_id) DO UPDATE SET database_name = excluded.database_name, target = excluded.target, "
        "payload_json = excluded.payload_json, saved_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
    if (!statement) return Unexpected(profile_store_unavailable());
    statement->bind(1, request.profile_id)
        .bind(2, identity->database_name)
        .bind(3, identity->target)
        .bind(4, request.payload_json);
    if (!statement->run()) return Unexpected(profile_store_unavailable());
    return {};
  });
}

Expected<void, AppError> delete_catalog_snapshot(ProfileStore& store, const std::string& profile_id) {
  return store.with_connection([&](sqlite3* db) -> Expected<void, AppError> {
    auto statement = Statement::prepare(db, "DELETE FROM catalog_snapshots WHERE profile_id = ?1");
    if (!statement || !statement->bind(1, profile_id).run()) return Unexpected(profile_store_unavailable());
    return {};
  });
}

Expected<void, AppError> clear_catalog_snapshots(ProfileStore& store) {
  return store.with_connection([](sqlite3* db) -> Expected<void, AppError> {
    if (!execute_batch(db, "DELETE FROM catalog_snapshots")) return Unexpected(profile_store_unavailable());
    return {};
  });
}

}  // namespace ondrel::store
