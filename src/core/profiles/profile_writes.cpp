#include "core/profiles/profile_writes.hpp"

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/profiles/profile_secret_rules.hpp"
#include "core/profiles/stored_profile_documents.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

// First column of the first row as an integer; none on failure or no row.
std::optional<std::int64_t> single_int(Statement& statement) {
  auto row = statement.step();
  if (!row || !*row) return std::nullopt;
  return statement.column_int(0);
}

Expected<bool, AppError> exists(sqlite3* db, std::string_view sql, const std::string& a, const std::string* b = nullptr) {
  auto q = Statement::prepare(db, sql);
  if (!q) return Unexpected(unavailable());
  q->bind(1, a);
  if (b) q->bind(2, *b);
  auto value = single_int(*q);
  if (!value) return Unexpected(unavailable());
  return *value != 0;
}

Expected<void, AppError> run(sqlite3* db, std::string_view sql, const std::function<void(Statement&)>& bind) {
  auto q = Statement::prepare(db, sql);
  if (!q) return Unexpected(unavailable());
  bind(*q);
  if (!q->run()) return Unexpected(unavailable());
  return {};
}

void bind_optional(Statement& q, int index, const std::optional<std::string>& text) {
  if (text) {
    q.bind(index, *text);
  } else {
    q.bind_null(index);
  }
}

Expected<std::optional<std::string>, AppError> column_of_profile(sqlite3* db, std::string_view sql,
                                                                 const std::string& profile_id) {
  auto q = Statement::prepare(db, sql);
  if (!q) return Unexpected(unavailable());
  q->bind(1, profile_id);
  auto row = q->step();
  if (!row) return Unexpected(unavailable());
  if (!*row || q->column_type(0) == SQLITE_NULL) return std::optional<std::string>();
  return std::optional<std::string>(q->column_text(0));
}

}  // namespace

Expected<std::string, AppError> resolve_workspace_choice(sqlite3* db, const WorkspaceChoiceRequest& choice) {
  if (choice.id) {
    ONDREL_ASSIGN_OR_RETURN(auto found,
                            exists(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE id = ?1)", *choice.id));
    if (!found) return Unexpected(invalid_profile_input());
    ONDREL_RETURN_IF_ERROR(run(db, "UPDATE workspaces SET color = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
                               [&](Statement& q) { q.bind(1, choice.color).bind(2, *choice.id); }));
    return *choice.id;
  }
  const std::string name = choice.newName ? trimmed(*choice.newName) : std::string();
  if (name.empty()) return Unexpected(invalid_profile_input());
  ONDREL_ASSIGN_OR_RETURN(auto taken,
                          exists(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE name = ?1 COLLATE NOCASE)", name));
  if (taken) return Unexpected(AppError::of(ErrorCode::duplicate_workspace_name));
  auto order = Statement::prepare(db, "SELECT COALESCE(MAX(sort_order) + 1, 0) FROM workspaces");
  if (!order) return Unexpected(unavailable());
  auto sort_order = single_int(*order);
  auto id = platform::random_uuid_v4();
  if (!sort_order || !id) return Unexpected(unavailable());
  ONDREL_RETURN_IF_ERROR(
      run(db, "INSERT INTO workspaces (id, name, color, sort_order) VALUES (?1, ?2, ?3, ?4)",
          [&](Statement& q) { q.bind(1, *id).bind(2, name).bind(3, choice.color).bind(4, *sort_order); }));
  return *id;
}

Expected<std::string, AppError> resolve_environment_choice(sqlite3* db, const std::string& workspace_id,
                                                           const EnvironmentChoiceRequest& choice) {
  if (choice.id) {
    ONDREL_ASSIGN_OR_RETURN(auto found,
                            exists(db, "SELECT EXISTS(SELECT 1 FROM environments WHERE id = ?1 AND workspace_id = ?2)",
                                   *choice.id, &workspace_id));
    if (!found) return Unexpected(invalid_profile_input());
    return *choice.id;
  }
  const std::string name = choice.newName ? trimmed(*choice.newName) : std::string();
  if (name.empty()) return Unexpected(invalid_profile_input());
  ONDREL_ASSIGN_OR_RETURN(
      auto taken,
      exists(db, "SELECT EXISTS(SELECT 1 FROM environments WHERE workspace_id = ?1 AND name = ?2 COLLATE NOCASE)",
             workspace_id, &name));
  if (taken) return Unexpected(AppError::of(ErrorCode::duplicate_environment_name));
  auto order = Statement::prepare(db, "SELECT COALESCE(MAX(sort_order) + 1, 0) FROM environments WHERE workspace_id = ?1");
  if (!order) return Unexpected(unavailable());
  order->bind(1, workspace_id);
  auto sort_order = single_int(*order);
  auto id = platform::random_uuid_v4();
  if (!sort_order || !id) return Unexpected(unavailable());
  ONDREL_RETURN_IF_ERROR(
      run(db,
          "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) "
          "SELECT ?1, ?2, ?3, 'custom', color, ?4 FROM workspaces WHERE id = ?2",
          [&](Statement& q) { q.bind(1, *id).bind(2, workspace_id).bind(3, name).bind(4, *sort_order); }));
  return *id;
}

Expected<void, AppError> ensure_profile_name_free(sqlite3* db, const std::string& environment_id,
                                                  const std::string& name, const std::optional<std::string>& ignore_id) {
  auto q = Statement::prepare(db,
                              "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE environment_id = ?1 AND "
                              "custom_name = ?2 COLLATE NOCASE AND (?3 IS NULL OR id <> ?3))");
  if (!q) return Unexpected(unavailable());
  q->bind(1, environment_id).bind(2, name);
  bind_optional(*q, 3, ignore_id);
  auto taken = single_int(*q);
  if (!taken) return Unexpected(unavailable());
  if (*taken != 0) return Unexpected(AppError::of(ErrorCode::duplicate_profile_name));
  return {};
}

Expected<std::int64_t, AppError> next_profile_sort_order(sqlite3* db, const std::string& environment_id) {
  auto q = Statement::prepare(db, "SELECT COALESCE(MAX(sort_order) + 1, 0) FROM connection_profiles WHERE environment_id = ?1");
  if (!q) return Unexpected(unavailable());
  q->bind(1, environment_id);
  auto value = single_int(*q);
  if (!value) return Unexpected(unavailable());
  return *value;
}

std::optional<std::string> password_to_store(const std::string& engine, const PostgresConnectionRequest& connection) {
  if (connection.cloudAuth) return std::nullopt;
  if (engine == "sqlserver" && connection.sqlserver && connection.sqlserver->authentication == "windows") {
    return std::nullopt;
  }
  if (connection.security && password_source_clears_password(connection.security->passwordSource)) return std::nullopt;
  if (!connection.password || connection.password->empty()) return std::nullopt;
  return connection.password;
}

Expected<void, AppError> write_ssh_secret(sqlite3* db, const std::string& profile_id,
                                          const std::optional<SshTunnelRequest>& tunnel) {
  auto q = Statement::prepare(db, "SELECT ssh_auth_method, ssh_secret FROM connection_profiles WHERE id = ?1");
  if (!q) return Unexpected(unavailable());
  q->bind(1, profile_id);
  auto row = q->step();
  if (!row) return Unexpected(unavailable());
  StoredSshSecret stored;
  if (*row) {
    if (q->column_type(0) != SQLITE_NULL) stored.auth_method = q->column_text(0);
    if (q->column_type(1) != SQLITE_NULL) stored.secret = q->column_text(1);
  }
  StoredSshSecret next = ssh_secret_to_store(tunnel, stored);
  return run(db, "UPDATE connection_profiles SET ssh_auth_method = ?2, ssh_secret = ?3 WHERE id = ?1", [&](Statement& s) {
    s.bind(1, profile_id);
    bind_optional(s, 2, next.auth_method);
    bind_optional(s, 3, next.secret);
  });
}

Expected<void, AppError> store_engine_options(sqlite3* db, const std::string& profile_id, const std::string& engine,
                                              const std::optional<SqlServerConnectionOptions>& sqlserver,
                                              const std::optional<CloudAuthOptions>& cloud_auth, bool password_given) {
  std::optional<SqlServerConnectionOptions> next;
  if (engine == "sqlserver" && sqlserver) {
    SqlServerConnectionOptions options{trimmed(sqlserver->instance),
                                       sqlserver->authentication.empty() ? "sql-login" : sqlserver->authentication};
    if (!(options.instance.empty() && options.authentication == "sql-login")) next = std::move(options);
  }
  ONDREL_ASSIGN_OR_RETURN(
      auto current, column_of_profile(db, "SELECT engine_options FROM connection_profiles WHERE id = ?1", profile_id));
  std::optional<SqlServerConnectionOptions> old;
  if (current && engine == "sqlserver") {
    if (auto parsed = parse_stored_engine_options(*current)) old = parsed->sqlserver;
  }
  if (engine_options_clear_password(cloud_auth.has_value(), password_given, old, next)) {
    ONDREL_RETURN_IF_ERROR(run(db, "UPDATE connection_profiles SET password = NULL WHERE id = ?1",
                               [&](Statement& s) { s.bind(1, profile_id); }));
  }
  auto text = stored_engine_options_text(StoredEngineOptions{next, cloud_auth});
  return run(db, "UPDATE connection_profiles SET engine_options = ?2 WHERE id = ?1", [&](Statement& s) {
    s.bind(1, profile_id);
    bind_optional(s, 2, text);
  });
}

Expected<void, AppError> store_connection_security(sqlite3* db, const std::string& profile_id, const std::string& engine,
                                                   const PostgresConnectionRequest& connection) {
  ONDREL_ASSIGN_OR_RETURN(
      auto current,
      column_of_profile(db, "SELECT connection_security FROM connection_profiles WHERE id = ?1", profile_id));
  StoredConnectionSecurity old;
  if (current) old = parse_stored_connection_security(*current).value_or(StoredConnectionSecurity{});

  std::optional<std::string> text;
  if (engine != "sqlite") {
    const ConnectionSecurityOptions requested = connection.security.value_or(ConnectionSecurityOptions{});
    StoredConnectionSecurity next;
    next.caCertificatePath = trimmed(requested.caCertificatePath);
    next.clientCertificatePath = trimmed(requested.clientCertificatePath);
    next.clientKeyPath = trimmed(requested.clientKeyPath);
    next.passwordSource = trimmed(requested.passwordSource);
    next.passwordReference = trimmed(requested.passwordReference);
    next.clientCertificatePassword = client_certificate_password_to_store(
        next.clientCertificatePath, requested.clientCertificatePassword, old.clientCertificatePath,
        old.clientCertificatePassword);
    if (connection.sshTunnel) next.jumpHosts = jump_hosts_to_store(connection.sshTunnel->jumpHosts, old.jumpHosts);
    if (password_source_clears_password(next.passwordSource)) {
      ONDREL_RETURN_IF_ERROR(run(db, "UPDATE connection_profiles SET password = NULL WHERE id = ?1",
                                 [&](Statement& s) { s.bind(1, profile_id); }));
    }
    text = stored_connection_security_text(next);
  }
  return run(db, "UPDATE connection_profiles SET connection_security = ?2 WHERE id = ?1", [&](Statement& s) {
    s.bind(1, profile_id);
    bind_optional(s, 2, text);
  });
}

}  // namespace ondrel::profiles
