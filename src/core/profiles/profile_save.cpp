#include "core/profiles/profile_save.hpp"

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/profiles/profile_loading.hpp"
#include "core/profiles/profile_writes.hpp"
#include "core/store/catalog_snapshots.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "core/store/store_transaction.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

bool known_engine(std::string_view engine) {
  return engine == "postgresql" || engine == "mysql" || engine == "mariadb" || engine == "sqlserver" ||
         engine == "sqlite" || engine == "duckdb";
}

Expected<void, AppError> check_input(const ProfileSaveInput& input) {
  ONDREL_RETURN_IF_ERROR(validate_profile_placement(input.custom_name, input.workspace, input.environment));
  if (!known_engine(input.engine) || !validate_sqlserver_options(input.connection.sqlserver)) {
    return Unexpected(invalid_profile_input());
  }
  if (const auto& cloud = input.connection.cloudAuth) {
    if (!cloud_auth_supported(input.engine, *cloud) || !cloud_auth_texts_acceptable(*cloud)) {
      return Unexpected(invalid_profile_input());
    }
  }
  return {};
}

// Binds the connection columns shared by insert and update at ?5 .. ?14.
void bind_connection(Statement& q, const ProfileSaveInput& input) {
  const auto& c = input.connection;
  q.bind(5, input.engine).bind(6, trimmed(c.host)).bind(7, std::int64_t{c.port}).bind(8, trimmed(c.database));
  q.bind(9, trimmed(c.username)).bind(10, c.sslMode).bind(11, std::int64_t{c.connectTimeoutSeconds});
  if (c.sshTunnel) {
    q.bind(12, trimmed(c.sshTunnel->host)).bind(13, std::int64_t{c.sshTunnel->port});
    q.bind(14, trimmed(c.sshTunnel->username)).bind(15, trimmed(c.sshTunnel->privateKeyPath));
  } else {
    q.bind_null(12).bind_null(13).bind_null(14).bind_null(15);
  }
}

Expected<SavedProfilePlacement, AppError> save_in_transaction(sqlite3* db, const ProfileSaveInput& input) {
  ONDREL_ASSIGN_OR_RETURN(auto workspace_id, resolve_workspace_choice(db, input.workspace));
  auto environment_id = resolve_environment_choice(db, workspace_id, input.environment);
  if (!environment_id) return Unexpected(environment_id.error());
  const std::string name = trimmed(input.custom_name);
  const std::optional<std::string> ignore = input.is_edit ? std::optional<std::string>(input.profile_id) : std::nullopt;
  ONDREL_RETURN_IF_ERROR(ensure_profile_name_free(db, *environment_id, name, ignore));

  const auto password = password_to_store(input.engine, input.connection);
  if (!input.is_edit) {
    auto sort_order = next_profile_sort_order(db, *environment_id);
    if (!sort_order) return Unexpected(sort_order.error());
    auto insert = Statement::prepare(
        db,
        "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port, "
        "database_name, username, ssl_mode, connect_timeout_seconds, ssh_host, ssh_port, ssh_username, "
        "ssh_private_key_path, auto_connect, password, sort_order, locked) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 1, ?16, ?17, ?18)");
    if (!insert) return Unexpected(unavailable());
    insert->bind(1, input.profile_id).bind(2, *environment_id).bind(3, name).bind(4, input.workspace.color);
    bind_connection(*insert, input);
    if (password) {
      insert->bind(16, *password);
    } else {
      insert->bind_null(16);
    }
    insert->bind(17, *sort_order).bind(18, std::int64_t{input.locked.value_or(true) ? 1 : 0});
    if (!insert->run()) return Unexpected(unavailable());
  } else {
    auto update = Statement::prepare(
        db,
        "UPDATE connection_profiles SET environment_id = ?2, custom_name = ?3, accent_color = ?4, engine = ?5, "
        "host = ?6, port = ?7, database_name = ?8, username = ?9, ssl_mode = ?10, connect_timeout_seconds = ?11, "
        "ssh_host = ?12, ssh_port = ?13, ssh_username = ?14, ssh_private_key_path = ?15, "
        "password = CASE WHEN ?16 IS NULL THEN password ELSE ?16 END, updated_at = CURRENT_TIMESTAMP WHERE id = ?1");
    if (!update) return Unexpected(unavailable());
    update->bind(1, input.profile_id).bind(2, *environment_id).bind(3, name).bind(4, input.workspace.color);
    bind_connection(*update, input);
    if (password) {
      update->bind(16, *password);
    } else {
      update->bind_null(16);
    }
    if (!update->run()) return Unexpected(unavailable());
    if (sqlite3_changes(db) != 1) return Unexpected(store::profile_not_found());
  }

  ONDREL_RETURN_IF_ERROR(write_ssh_secret(db, input.profile_id, input.connection.sshTunnel));
  if (auto options = store_engine_options(db, input.profile_id, input.engine, input.connection.sqlserver,
                                          input.connection.cloudAuth, !input.is_edit || password.has_value());
      !options) {
    return Unexpected(options.error());
  }
  ONDREL_RETURN_IF_ERROR(store_connection_security(db, input.profile_id, input.engine, input.connection));
  if (input.is_edit) {
    ONDREL_RETURN_IF_ERROR(store::prune_catalog_snapshots(db, input.profile_id));
  }
  return SavedProfilePlacement{input.profile_id, workspace_id, *environment_id};
}

}  // namespace

Expected<SavedProfilePlacement, AppError> save_profile(store::ProfileStore& store, const ProfileSaveInput& input) {
  ONDREL_RETURN_IF_ERROR(check_input(input));
  return store.with_connection([&](sqlite3* db) -> Expected<SavedProfilePlacement, AppError> {
    return store::with_transaction(db, unavailable(), [&] { return save_in_transaction(db, input); });
  });
}

Expected<SavedProfilePlacement, AppError> update_profile_details(store::ProfileStore& store,
                                                                 const UpdateProfileDetailsRequest& request) {
  ONDREL_RETURN_IF_ERROR(validate_profile_placement(request.custom_name, request.workspace, request.environment));
  return store.with_connection([&](sqlite3* db) -> Expected<SavedProfilePlacement, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<SavedProfilePlacement, AppError> {
      auto current = Statement::prepare(db, "SELECT environment_id, sort_order FROM connection_profiles WHERE id = ?1");
      if (!current) return Unexpected(unavailable());
      current->bind(1, request.profile_id);
      auto row = current->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) return Unexpected(store::profile_not_found());
      const std::string old_environment = current->column_text(0);
      std::int64_t sort_order = current->column_int(1);

      ONDREL_ASSIGN_OR_RETURN(auto workspace_id, resolve_workspace_choice(db, request.workspace));
      auto environment_id = resolve_environment_choice(db, workspace_id, request.environment);
      if (!environment_id) return Unexpected(environment_id.error());
      const std::string name = trimmed(request.custom_name);
      ONDREL_RETURN_IF_ERROR(ensure_profile_name_free(db, *environment_id, name, request.profile_id));
      if (*environment_id != old_environment) {
        ONDREL_ASSIGN_OR_RETURN(auto next, next_profile_sort_order(db, *environment_id));
        sort_order = next;
      }
      auto update = Statement::prepare(db,
                                       "UPDATE connection_profiles SET environment_id = ?2, custom_name = ?3, "
                                       "accent_color = ?4, sort_order = ?5, updated_at = CURRENT_TIMESTAMP WHERE id = ?1");
      if (!update || !update->bind(1, request.profile_id)
                          .bind(2, *environment_id)
                          .bind(3, name)
                          .bind(4, request.workspace.color)
                          .bind(5, sort_order)
                          .run()) {
        return Unexpected(unavailable());
      }
      return SavedProfilePlacement{request.profile_id, workspace_id, *environment_id};
    });
  });
}

Expected<SavedProfile, AppError> set_profile_locked(store::ProfileStore& store, const std::string& profile_id, bool locked) {
  ONDREL_RETURN_IF_ERROR(store.with_connection([&](sqlite3* db) -> Expected<void, AppError> {
    auto update = Statement::prepare(
        db, "UPDATE connection_profiles SET locked = ?2, updated_at = CURRENT_TIMESTAMP WHERE id = ?1");
    if (!update || !update->bind(1, profile_id).bind(2, std::int64_t{locked ? 1 : 0}).run()) {
      return Unexpected(unavailable());
    }
    if (sqlite3_changes(db) != 1) return Unexpected(store::profile_not_found());
    return {};
  }));
  return load_profile(store, profile_id);
}

}  // namespace ondrel::profiles
