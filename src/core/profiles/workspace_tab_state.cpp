#include "core/profiles/workspace_tab_state.hpp"

#include <limits>
#include <vector>

#include "base/status_macros.hpp"
#include "contracts/json.hpp"
#include "base/utf8.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_transaction.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError invalid() { return AppError::of(ErrorCode::workspace_state_invalid); }
AppError unavailable() { return AppError::of(ErrorCode::workspace_state_unavailable); }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_hyphenated(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

struct Pane {
  std::string id;
  std::string profile_id;
  std::string schema_name;
  std::string table_name;
};

bool non_blank(const std::string& text) { return !utf8::trim_white_space(text).empty(); }

// A string member read from an object or a positional array.
std::optional<std::string> string_field(const Json& record, std::string_view key, std::size_t position) {
  const Json* value = record.is_array() ? (position < record.size() ? &record[position] : nullptr)
                                        : json::member(record, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<Pane> pane_from(const Json& value) {
  if (!(value.is_object() || (value.is_array() && value.size() == 4))) return std::nullopt;
  auto id = string_field(value, "id", 0);
  auto profile = string_field(value, "profileId", 1);
  auto schema = string_field(value, "schemaName", 2);
  auto table = string_field(value, "tableName", 3);
  if (!id || !profile || !schema || !table) return std::nullopt;
  return Pane{*id, *profile, *schema, *table};
}

bool valid_pane_workspace(std::string_view payload) {
  // Every object names each of its keys once.
  auto parsed = json::parse_unique_keys(payload);
  if (!parsed) return false;
  const Json& root = *parsed;
  if (!(root.is_object() || (root.is_array() && root.size() == 3))) return false;

  auto layout = string_field(root, "layout", 0);
  const Json* active = root.is_array() ? &root[1] : json::member(root, "activePaneId");
  const Json* panes = root.is_array() ? &root[2] : json::member(root, "panes");
  if (!layout || panes == nullptr || !panes->is_array()) return false;
  if (active != nullptr && !active->is_null() && !active->is_string()) return false;

  if (*layout != "single" && *layout != "vertical" && *layout != "horizontal") return false;
  if (panes->size() > 2) return false;
  if (panes->size() < 2 && *layout != "single") return false;

  std::vector<Pane> list;
  for (const Json& value : *panes) {
    auto pane = pane_from(value);
    if (!pane) return false;
    list.push_back(std::move(*pane));
  }
  if (list.size() == 2 && list[0].id == list[1].id) return false;
  if (active != nullptr && active->is_string()) {
    const auto& wanted = active->get_ref<const std::string&>();
    bool found = false;
    for (const auto& pane : list) found = found || pane.id == wanted;
    if (!found) return false;
  }
  for (const auto& pane : list) {
    if (!is_uuid_text(pane.id) || !non_blank(pane.profile_id) || !non_blank(pane.schema_name) ||
        !non_blank(pane.table_name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_uuid_text(std::string_view text) {
  if (text.size() == 32) {
    for (char c : text) {
      if (!is_hex(c)) return false;
    }
    return true;
  }
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') return is_hyphenated(text.substr(1, 36));
  if (text.size() == 45 && text.starts_with("urn:uuid:")) return is_hyphenated(text.substr(9));
  return is_hyphenated(text);
}

Expected<void, AppError> validate_workspace_tab_state(std::string_view workspace_id, std::uint32_t version,
                                                      std::string_view payload_json) {
  if (utf8::trim_white_space(workspace_id).empty() || payload_json.empty() ||
      payload_json.size() > kTabStatePayloadMaxBytes || version == 0) {
    return Unexpected(invalid());
  }
  if (version != 2) {
    if (!json::parse(payload_json)) return Unexpected(invalid());
    return {};
  }
  if (!valid_pane_workspace(payload_json)) return Unexpected(invalid());
  return {};
}

Expected<void, AppError> save_workspace_tab_state(store::ProfileStore& store, const std::string& workspace_id,
                                                  std::uint32_t version, const std::string& payload_json) {
  // Checked here as well, so no caller can store a payload that was never validated.
  ONDREL_RETURN_IF_ERROR(validate_workspace_tab_state(workspace_id, version, payload_json));
  auto lock = store.ensure_usable();
  if (!lock) return Unexpected(unavailable());
  sqlite3* db = lock->connection();
  return store::with_transaction(db, unavailable(), [&]() -> Expected<void, AppError> {
    auto exists = Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE id = ?1)");
    if (!exists) return Unexpected(unavailable());
    exists->bind(1, workspace_id);
    auto row = exists->step();
    if (!row || !*row) return Unexpected(unavailable());
    if (exists->column_int(0) == 0) return Unexpected(invalid());

    auto upsert = Statement::prepare(
        db,
        "INSERT INTO workspace_tab_state(workspace_id, version, payload_json) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(workspace_id) DO UPDATE SET previous_version = workspace_tab_state.version, "
        "previous_payload_json = workspace_tab_state.payload_json, version = excluded.version, "
        "payload_json = excluded.payload_json, updated_at = CURRENT_TIMESTAMP");
    if (!upsert ||
        !upsert->bind(1, workspace_id).bind(2, static_cast<std::int64_t>(version)).bind(3, payload_json).run()) {
      return Unexpected(unavailable());
    }
    return {};
  });
}

Expected<std::optional<WorkspaceTabState>, AppError> load_workspace_tab_state(store::ProfileStore& store,
                                                                              const std::string& workspace_id) {
  if (utf8::trim_white_space(workspace_id).empty()) return Unexpected(invalid());
  auto lock = store.ensure_usable();
  if (!lock) return Unexpected(unavailable());
  auto query = Statement::prepare(lock->connection(),
                                  "SELECT version, payload_json FROM workspace_tab_state WHERE workspace_id = ?1");
  if (!query) return Unexpected(unavailable());
  query->bind(1, workspace_id);
  auto row = query->step();
  if (!row) return Unexpected(unavailable());
  if (!*row) return std::optional<WorkspaceTabState>();
  std::int64_t version = query->column_int(0);
  if (query->column_type(0) != SQLITE_INTEGER || version < 0 || version > std::numeric_limits<std::uint32_t>::max()) {
    return Unexpected(unavailable());
  }
  return std::optional<WorkspaceTabState>(WorkspaceTabState{static_cast<std::uint32_t>(version), query->column_text(1)});
}

}  // namespace ondrel::profiles
