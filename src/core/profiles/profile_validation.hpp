#pragma once
// Checks that run before a profile, workspace or import is written; they touch nothing.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "contracts/expected.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {

inline constexpr std::array<std::string_view, 17> kWorkspaceColors = {
    "emerald",      "blue",      "cyan",      "indigo",      "violet",      "amber",      "rose",      "red", "slate",
    "emerald-soft", "blue-soft", "cyan-soft", "indigo-soft", "violet-soft", "amber-soft", "rose-soft", "red-soft"};

// Compared byte for byte: letter case and blanks count.
bool is_workspace_color(std::string_view color);

struct WorkspaceChoiceRequest {
  std::optional<std::string> id;
  std::optional<std::string> newName;
  std::string color;
};

struct EnvironmentChoiceRequest {
  std::optional<std::string> id;
  std::optional<std::string> newName;
};

AppError invalid_profile_input();

// Absent options are valid; the authentication must be sql-login (also when empty), windows or
// entra-token; a non-blank instance is at most 16 bytes of letters, digits, "#", "$" and "_".
bool validate_sqlserver_options(const std::optional<SqlServerConnectionOptions>& options);

Expected<void, AppError> validate_profile_placement(std::string_view custom_name, const WorkspaceChoiceRequest& workspace,
                                                    const EnvironmentChoiceRequest& environment);

}  // namespace ondrel::profiles
