#pragma once
// The page's saved tab state: one opaque, versioned JSON payload per workspace. Version 2 is the
// pane workspace and is checked field by field before it is stored; each save keeps exactly one
// earlier generation in the row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::profiles {

inline constexpr std::size_t kTabStatePayloadMaxBytes = 524'288;

struct WorkspaceTabState {
  std::uint32_t version = 0;
  std::string payload_json;
};

// True for 32 hexadecimal digits, the hyphenated form, the hyphenated form in braces, or
// "urn:uuid:" followed by the hyphenated form.
bool is_uuid_text(std::string_view text);

Expected<void, AppError> validate_workspace_tab_state(std::string_view workspace_id, std::uint32_t version,
                                                      std::string_view payload_json);
Expected<void, AppError> save_workspace_tab_state(store::ProfileStore& store, const std::string& workspace_id,
                                                  std::uint32_t version, const std::string& payload_json);
Expected<std::optional<WorkspaceTabState>, AppError> load_workspace_tab_state(store::ProfileStore& store,
                                                                              const std::string& workspace_id);

}  // namespace ondrel::profiles
