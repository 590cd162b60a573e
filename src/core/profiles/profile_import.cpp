#include "core/profiles/profile_import.hpp"

#include <map>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/profiles/profile_writes.hpp"
#include "core/profiles/unique_profile_name.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "core/store/store_transaction.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

bool valid_item(const ImportConnectionRequest& item) {
  if (utf8::trim_white_space(item.customName).empty()) return false;
  const auto& c = item.connection;
  if (item.engine == "sqlite") return !utf8::trim_white_space(c.database).empty();
  const bool server = item.engine == "postgresql" || item.engine == "mysql" || item.engine == "mariadb";
  const bool sqlserver = item.engine == "sqlserver";
  if (!server && !sqlserver) return false;
  if (utf8::trim_white_space(c.host).empty() || c.port == 0) return false;
  const bool mode = c.sslMode == "disable" || c.sslMode == "prefer" || c.sslMode == "require" ||
                    c.sslMode == "verify-full" || (sqlserver && c.sslMode == "strict");
  if (!mode) return false;
  return !sqlserver || validate_sqlserver_options(c.sqlserver);
}

// Unicode lower case would need tables; the store's NOCASE folds ASCII only, so the group key does
// the same plus the common case of identical spelling.
std::string group_key(const std::string& group) {
  std::string key = group;
  for (char& ch : key) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return key;
}

class ImportBatch {
 public:
  ImportBatch(sqlite3* db, std::string workspace_id) : db_(db), workspace_id_(std::move(workspace_id)) {}

  Expected<std::string, AppError> environment_for_group(const std::string& group) {
    const std::string key = group_key(group);
    if (auto it = groups_.find(key); it != groups_.end()) return it->second;
    auto q = Statement::prepare(db_,
                                "SELECT id FROM environments WHERE workspace_id = ?1 AND name = ?2 COLLATE NOCASE "
                                "ORDER BY sort_order LIMIT 1");
    if (!q) return Unexpected(unavailable());
    q->bind(1, workspace_id_).bind(2, group);
    auto row = q->step();
    if (!row) return Unexpected(unavailable());
    std::string id;
    if (*row) {
      id = q->column_text(0);
    } else {
      ONDREL_ASSIGN_OR_RETURN(
          auto made, resolve_environment_choice(db_, workspace_id_, EnvironmentChoiceRequest{std::nullopt, group}));
      id = made;
    }
    groups_[key] = id;
    return id;
  }

  Expected<std::int64_t, AppError> next_sort_order(const std::string& environment_id) {
    auto it = orders_.find(environment_id);
    if (it == orders_.end()) {
      ONDREL_ASSIGN_OR_RETURN(auto first, next_profile_sort_order(db_, environment_id));
      it = orders_.emplace(environment_id, first).first;
    }
    return it->second++;
  }

 private:
  sqlite3* db_;
  std::string workspace_id_;
  std::map<std::string, std::string> groups_;
  std::map<std::string, std::int64_t> orders_;
};

Expected<std::string, AppError> insert_item(sqlite3* db, ImportBatch& batch, const std::string& default_environment,
                                            const std::string& color, const ImportConnectionRequest& item) {
  std::string environment = default_environment;
  if (auto group = import_group_name(item.serverGroup)) {
    ONDREL_ASSIGN_OR_RETURN(auto found, batch.environment_for_group(*group));
    environment = found;
  }
  auto sort_order = batch.next_sort_order(environment);
  if (!sort_order) return Unexpected(sort_order.error());
  ONDREL_ASSIGN_OR_RETURN(auto name, unique_profile_name_in(db, environment, item.customName));
  auto id = platform::random_uuid_v4();
  if (!id) return Unexpected(unavailable());

  const bool sqlite = item.engine == "sqlite";
  const auto& c = item.connection;
  const std::optional<SshTunnelRequest> tunnel = sqlite ? std::nullopt : c.sshTunnel;
  auto insert = Statement::prepare(
      db,
      "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port, "
      "database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, password, ssh_host, ssh_port, "
      "ssh_username, ssh_private_key_path, sort_order, locked) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
  if (!insert) return Unexpected(unavailable());
  insert->bind(1, *id).bind(2, environment).bind(3, name).bind(4, color).bind(5, item.engine);
  insert->bind(6, sqlite ? std::string("local") : trimmed(c.host));
  insert->bind(7, sqlite ? std::int64_t{1} : std::int64_t{c.port});
  insert->bind(8, trimmed(c.database));
  insert->bind(9, sqlite ? std::string() : trimmed(c.username));
  insert->bind(10, sqlite ? std::string("disable") : c.sslMode);
  insert->bind(11, std::int64_t{c.connectTimeoutSeconds == 0 ? std::uint8_t{1} : c.connectTimeoutSeconds});
  auto password = sqlite ? std::nullopt : password_to_store(item.engine, c);
  if (password) {
    insert->bind(12, *password);
  } else {
    insert->bind_null(12);
  }
  if (tunnel) {
    insert->bind(13, trimmed(tunnel->host)).bind(14, std::int64_t{tunnel->port});
    insert->bind(15, trimmed(tunnel->username)).bind(16, trimmed(tunnel->privateKeyPath));
  } else {
    insert->bind_null(13).bind_null(14).bind_null(15).bind_null(16);
  }
  insert->bind(17, *sort_order).bind(18, std::int64_t{item.locked ? 1 : 0});
  if (!insert->run()) return Unexpected(unavailable());

  ONDREL_RETURN_IF_ERROR(write_ssh_secret(db, *id, tunnel));
  // Cloud sign-in settings of imported connections are not kept.
  ONDREL_RETURN_IF_ERROR(store_engine_options(db, *id, item.engine, c.sqlserver, std::nullopt, true));
  ONDREL_RETURN_IF_ERROR(store_connection_security(db, *id, item.engine, c));
  return *id;
}

}  // namespace

std::optional<std::string> import_group_name(const std::optional<std::string>& server_group) {
  if (!server_group) return std::nullopt;
  std::string_view group = utf8::trim_white_space(*server_group);
  group = utf8::trim_white_space(utf8::first_scalars(group, 80));
  if (group.empty()) return std::nullopt;
  return std::string(group);
}

Expected<ImportedProfiles, AppError> insert_imported_profiles(store::ProfileStore& store,
                                                              const WorkspaceChoiceRequest& workspace,
                                                              const EnvironmentChoiceRequest& environment,
                                                              const std::vector<ImportConnectionRequest>& items) {
  if (items.empty() || !is_workspace_color(workspace.color)) return Unexpected(invalid_profile_input());
  for (const auto& item : items) {
    if (!valid_item(item)) return Unexpected(invalid_profile_input());
  }
  return store.with_connection([&](sqlite3* db) -> Expected<ImportedProfiles, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<ImportedProfiles, AppError> {
      // With both an id and a new name, the id is used.
      WorkspaceChoiceRequest workspace_choice = workspace;
      if (workspace_choice.id) workspace_choice.newName.reset();
      EnvironmentChoiceRequest environment_choice = environment;
      if (environment_choice.id) environment_choice.newName.reset();

      ONDREL_ASSIGN_OR_RETURN(auto workspace_id, resolve_workspace_choice(db, workspace_choice));
      ONDREL_ASSIGN_OR_RETURN(auto environment_id, resolve_environment_choice(db, workspace_id, environment_choice));

      ImportedProfiles result{workspace_id, environment_id, {}};
      ImportBatch batch(db, workspace_id);
      for (const auto& item : items) {
        ONDREL_ASSIGN_OR_RETURN(auto id, insert_item(db, batch, environment_id, workspace.color, item));
        result.profile_ids.push_back(std::move(id));
      }
      return result;
    });
  });
}

}  // namespace ondrel::profiles
