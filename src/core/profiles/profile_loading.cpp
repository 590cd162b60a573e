#include "core/profiles/profile_loading.hpp"

#include <limits>

#include "base/status_macros.hpp"
#include "core/profiles/profile_validation.hpp"
#include "core/profiles/stored_profile_documents.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

std::optional<std::string> optional_text(const Statement& row, int column) {
  if (row.column_type(column) == SQLITE_NULL) return std::nullopt;
  return row.column_text(column);
}

template <class T>
bool integer_in_range(const Statement& row, int column, T& out) {
  if (row.column_type(column) != SQLITE_INTEGER) return false;
  std::int64_t value = row.column_int(column);
  if (value < 0 || value > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(value);
  return true;
}

StoredConnectionSecurity security_document(const std::optional<std::string>& text) {
  if (!text) return {};
  return parse_stored_connection_security(*text).value_or(StoredConnectionSecurity{});
}

std::optional<StoredEngineOptions> engine_document(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_stored_engine_options(*text);
}

// The SSH columns at `first` (host, port, username, key path); a tunnel only when all four are set.
// False when the port is out of range.
bool read_tunnel(const Statement& row, int first, std::optional<SshTunnelRequest>& out) {
  for (int c = first; c < first + 4; ++c) {
    if (row.column_type(c) == SQLITE_NULL) return true;
  }
  SshTunnelRequest tunnel;
  if (!integer_in_range(row, first + 1, tunnel.port)) return false;
  tunnel.host = row.column_text(first);
  tunnel.username = row.column_text(first + 2);
  tunnel.privateKeyPath = row.column_text(first + 3);
  out = std::move(tunnel);
  return true;
}

}  // namespace

Expected<SavedProfile, AppError> load_profile_locked(sqlite3* db, const std::string& profile_id) {
  auto query = Statement::prepare(
      db,
      "SELECT id, engine, host, port, database_name, username, connect_timeout_seconds, auto_connect, locked, "
      "password, ssl_mode, ssh_host, ssh_port, ssh_username, ssh_private_key_path, ssh_auth_method, ssh_secret, "
      "engine_options, connection_security FROM connection_profiles WHERE id = ?1");
  if (!query) return Unexpected(unavailable());
  query->bind(1, profile_id);
  auto row = query->step();
  if (!row) return Unexpected(unavailable());
  if (!*row) return Unexpected(store::profile_not_found());
  const Statement& r = *query;

  SavedProfile p;
  p.id = r.column_text(0);
  p.engine = r.column_text(1);
  p.host = r.column_text(2);
  if (!integer_in_range(r, 3, p.port) || !integer_in_range(r, 6, p.connectTimeoutSeconds)) {
    return Unexpected(unavailable());
  }
  p.database = r.column_text(4);
  p.username = r.column_text(5);
  p.autoConnect = r.column_int(7) != 0;
  p.locked = r.column_int(8) != 0;
  p.password = optional_text(r, 9);
  p.sslMode = r.column_text(10);
  if (!read_tunnel(r, 11, p.sshTunnel)) return Unexpected(unavailable());

  auto engine = engine_document(optional_text(r, 17));
  if (engine) {
    // A stored sign-in the engine cannot use is dropped, not an error.
    if (engine->cloudAuth && cloud_auth_supported(p.engine, *engine->cloudAuth)) p.cloudAuth = engine->cloudAuth;
    if (p.engine == "sqlserver") p.sqlserver = engine->sqlserver;
  }
  StoredConnectionSecurity security = security_document(optional_text(r, 18));
  p.security = security_options_from_stored(security, true);
  if (p.sshTunnel) {
    p.sshTunnel->authMethod = optional_text(r, 15).value_or(default_ssh_auth_method());
    p.sshTunnel->secret = optional_text(r, 16);
    p.sshTunnel->secretStored = p.sshTunnel->secret.has_value();
    p.sshTunnel->jumpHosts = std::move(security.jumpHosts);
  }
  return p;
}

Expected<SavedProfile, AppError> load_profile(store::ProfileStore& store, const std::string& profile_id) {
  return store.with_connection([&](sqlite3* db) { return load_profile_locked(db, profile_id); });
}

Expected<std::vector<SavedProfile>, AppError> load_profile_list(store::ProfileStore& store,
                                                                const std::vector<std::string>& profile_ids,
                                                                const std::string& primary_id, std::size_t count) {
  std::vector<SavedProfile> profiles;
  for (const auto& id : profile_ids) {
    if (profiles.size() >= count) break;
    if (id == primary_id) continue;
    ONDREL_ASSIGN_OR_RETURN(auto profile, load_profile(store, id));
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

Expected<std::string, AppError> profile_environment_name(store::ProfileStore& store, const std::string& profile_id) {
  return store.with_connection([&](sqlite3* db) -> Expected<std::string, AppError> {
    auto q = Statement::prepare(db,
                                "SELECT e.name FROM connection_profiles p JOIN environments e ON e.id = p.environment_id "
                                "WHERE p.id = ?1");
    if (!q) return Unexpected(unavailable());
    q->bind(1, profile_id);
    auto row = q->step();
    if (!row) return Unexpected(unavailable());
    if (!*row) return Unexpected(store::profile_not_found());
    return q->column_text(0);
  });
}

Expected<WorkspaceTree, AppError> load_connection_tree_locked(sqlite3* db) {
  WorkspaceTree tree;
  {
    auto q = Statement::prepare(db, "SELECT id, name, color FROM workspaces ORDER BY sort_order, name COLLATE NOCASE");
    if (!q) return Unexpected(unavailable());
    while (true) {
      auto row = q->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) break;
      tree.workspaces.push_back(WorkspaceSummary{q->column_text(0), q->column_text(1), q->column_text(2), {}});
    }
  }
  {
    auto q = Statement::prepare(
        db, "SELECT id, workspace_id, name, classification FROM environments ORDER BY sort_order, name COLLATE NOCASE");
    if (!q) return Unexpected(unavailable());
    while (true) {
      auto row = q->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) break;
      const std::string workspace_id = q->column_text(1);
      for (auto& workspace : tree.workspaces) {
        if (workspace.id != workspace_id) continue;
        workspace.environments.push_back(
            EnvironmentSummary{q->column_text(0), q->column_text(2), q->column_text(3), {}});
        break;
      }
    }
  }
  auto q = Statement::prepare(
      db,
      "SELECT id, environment_id, custom_name, engine, host, port, database_name, username, auto_connect, locked, "
      "ssl_mode, connect_timeout_seconds, password IS NOT NULL, ssh_host, ssh_port, ssh_username, "
      "ssh_private_key_path, is_sample, ssh_auth_method, ssh_secret IS NOT NULL, app_group, engine_options, "
      "connection_security FROM connection_profiles ORDER BY sort_order, custom_name COLLATE NOCASE");
  if (!q) return Unexpected(unavailable());
  while (true) {
    auto row = q->step();
    if (!row) return Unexpected(unavailable());
    if (!*row) break;
    const Statement& r = *q;
    // The summary is built through the backend record, which here never holds a secret: the
    // password and the SSH secret are selected only as presence tests.
    SavedProfile p;
    p.id = r.column_text(0);
    p.engine = r.column_text(3);
    p.host = r.column_text(4);
    if (!integer_in_range(r, 5, p.port) || !integer_in_range(r, 11, p.connectTimeoutSeconds)) {
      return Unexpected(unavailable());
    }
    p.database = r.column_text(6);
    p.username = r.column_text(7);
    p.autoConnect = r.column_int(8) != 0;
    p.locked = r.column_int(9) != 0;
    p.sslMode = r.column_text(10);
    if (!read_tunnel(r, 13, p.sshTunnel)) return Unexpected(unavailable());
    auto engine = engine_document(optional_text(r, 21));
    if (engine) {
      if (engine->cloudAuth && cloud_auth_supported(p.engine, *engine->cloudAuth)) p.cloudAuth = engine->cloudAuth;
      if (p.engine == "sqlserver") p.sqlserver = engine->sqlserver;
    }
    StoredConnectionSecurity security = security_document(optional_text(r, 22));
    p.security = security_options_from_stored(security, false);
    if (p.sshTunnel) {
      p.sshTunnel->authMethod = optional_text(r, 18).value_or(default_ssh_auth_method());
      p.sshTunnel->secretStored = r.column_int(19) != 0;
      for (auto hop : security.jumpHosts) {
        hop.secret.reset();
        p.sshTunnel->jumpHosts.push_back(std::move(hop));
      }
    }
    ProfileSummary summary = profile_summary_of(p, {r.column_text(2), r.column_int(17) != 0, optional_text(r, 20)});
    summary.passwordStored = r.column_int(12) != 0;
    if (summary.security) summary.security->clientCertificatePasswordStored = security.clientCertificatePassword.has_value();

    const std::string environment_id = r.column_text(1);
    bool placed = false;
    for (auto& workspace : tree.workspaces) {
      for (auto& environment : workspace.environments) {
        if (environment.id != environment_id) continue;
        environment.connections.push_back(std::move(summary));
        placed = true;
        break;
      }
      if (placed) break;
    }
  }
  return tree;
}

Expected<WorkspaceTree, AppError> load_connection_tree(store::ProfileStore& store) {
  return store.with_connection([](sqlite3* db) { return load_connection_tree_locked(db); });
}

}  // namespace ondrel::profiles
