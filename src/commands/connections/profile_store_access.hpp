#pragma once
// Store steps that several command families share: loading a saved profile for a feature (with an
// engine check), and carrying stored secrets into an edited profile that the page sent back
// without them. All of them block while the store is still opening: call them from blocking work.

#include <optional>
#include <string>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

// Succeeds when the profile exists and its engine offers catalog inspection; the profile itself is
// not handed back. sql_unsupported_engine otherwise.
Expected<void, AppError> load_profile_for_engine_feature(const store::ProfileStoreState& state,
                                                         const std::string& profile_id);

Expected<profiles::SavedProfile, AppError> load_profile_from_ready_store(const store::ProfileStoreState& state,
                                                                         const std::string& profile_id);

// As load_profile_from_ready_store, for PostgreSQL profiles only.
Expected<profiles::SavedProfile, AppError> load_postgres_profile(const store::ProfileStoreState& state,
                                                                 const std::string& profile_id);

// Fills the secrets the edit left empty (absent or "") from the stored profile, each only while
// what it belongs to is unchanged: the tunnel or the jump host at the same position (trimmed host
// and user, port, key path byte for byte, and the same auth method, so that a password never
// becomes a key passphrase or the reverse), or the trimmed client certificate path. A new profile
// (no id) and an edit that leaves no secret empty never touch the store.
Expected<void, AppError> carry_over_secrets(const std::optional<std::string>& profile_id,
                                            profiles::PostgresConnectionRequest& request,
                                            const store::ProfileStoreState& state);

}  // namespace ondrel::commands
