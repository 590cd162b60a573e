#include "core/profiles/profile_validation.hpp"

#include <algorithm>

#include "contracts/utf8.hpp"

namespace ondrel::profiles {
namespace {

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

// Exactly one of the two is given, and it is not blank.
bool one_choice(const std::optional<std::string>& id, const std::optional<std::string>& new_name) {
  if (id.has_value() == new_name.has_value()) return false;
  return !blank(id ? *id : *new_name);
}

}  // namespace

bool is_workspace_color(std::string_view color) {
  return std::find(kWorkspaceColors.begin(), kWorkspaceColors.end(), color) != kWorkspaceColors.end();
}

AppError invalid_profile_input() { return AppError::of(ErrorCode::invalid_profile_input); }

bool validate_sqlserver_options(const std::optional<SqlServerConnectionOptions>& options) {
  if (!options) return true;
  const std::string_view auth =
      options->authentication.empty() ? std::string_view("sql-login") : std::string_view(options->authentication);
  if (auth != "sql-login" && auth != "windows" && auth != "entra-token") return false;
  std::string_view instance = utf8::trim_white_space(options->instance);
  if (instance.empty()) return true;
  if (instance.size() > 16) return false;
  return std::all_of(instance.begin(), instance.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' || c == '$' ||
           c == '_';
  });
}

Expected<void, AppError> validate_profile_placement(std::string_view custom_name, const WorkspaceChoiceRequest& workspace,
                                                    const EnvironmentChoiceRequest& environment) {
  if (blank(custom_name) || !is_workspace_color(workspace.color) || !one_choice(workspace.id, workspace.newName) ||
      !one_choice(environment.id, environment.newName)) {
    return Unexpected(invalid_profile_input());
  }
  return {};
}

}  // namespace ondrel::profiles
