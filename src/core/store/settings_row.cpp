#include "core/store/settings_row.hpp"

#include "contracts/json.hpp"

namespace ondrel::store {

Expected<SettingsDocument, AppError> load_settings(ProfileStore& store) {
  return store.with_connection([](sqlite3* db) { return load_settings_locked(db); });
}

Expected<SettingsDocument, AppError> load_settings_locked(sqlite3* db) {
  auto statement = Statement::prepare(db, "SELECT payload_json FROM application_settings WHERE id = 1");
  if (!statement) return Unexpected(profile_store_unavailable());
  auto row = statement->step();
  if (!row) return Unexpected(profile_store_unavailable());
  if (!*row) return SettingsDocument::defaults();
  auto payload = json::parse(statement->column_text(0));
  if (!payload) return SettingsDocument::defaults();  // an unreadable row is replaced by the next save
  return SettingsDocument::from_payload_json(std::move(*payload));
}

Expected<SettingsDocument, AppError> save_settings(ProfileStore& store, const SettingsDocument& document) {
  auto text = settings_document_to_json(document);
  if (!text) return Unexpected(profile_store_unavailable());
  return store.with_connection([&](sqlite3* db) -> Expected<SettingsDocument, AppError> {
    auto statement = Statement::prepare(
        db,
        "INSERT INTO application_settings (id, version, payload_json) VALUES (1, ?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET version = excluded.version, payload_json = excluded.payload_json, "
        "updated_at = CURRENT_TIMESTAMP");
    if (!statement) return Unexpected(profile_store_unavailable());
    statement->bind(1, static_cast<std::int64_t>(document.version)).bind(2, *text);
    if (!statement->run()) return Unexpected(profile_store_unavailable());
    return document;
  });
}

}  // namespace ondrel::store
