#pragma once
// The application settings, kept as one JSON text in the single row of application_settings.

#include "base/expected.hpp"
#include "contracts/settings.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::store {

// The stored document; a missing row or a payload that is not JSON gives the defaults.
Expected<SettingsDocument, AppError> load_settings(ProfileStore& store);
// The same, on the connection of a caller that already holds the store lock.
Expected<SettingsDocument, AppError> load_settings_locked(sqlite3* db);
// Writes the document over row 1 and answers it.
Expected<SettingsDocument, AppError> save_settings(ProfileStore& store, const SettingsDocument& document);

}  // namespace ondrel::store
