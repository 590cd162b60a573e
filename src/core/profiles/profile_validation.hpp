#pragma once
// Checks that run before a profile, workspace or import is written; they touch nothing.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "base/expected.hpp"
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

// Whether the engine can sign in with the provider and source: "aws-iam" (any source), "entra"
// ("azure-cli" or "ondrel"), "gcp-iam" ("adc" or "gcloud"), each only where the engine offers it.
bool cloud_auth_supported(std::string_view engine, const CloudAuthOptions& options);

// The free texts of cloud sign-in: at most 1024 characters each, no NUL or line break.
bool cloud_auth_texts_acceptable(const CloudAuthOptions& options);

Expected<void, AppError> validate_profile_placement(std::string_view custom_name, const WorkspaceChoiceRequest& workspace,
                                                    const EnvironmentChoiceRequest& environment);

}  // namespace ondrel::profiles
