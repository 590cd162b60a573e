#include "core/profiles/profile_validation.hpp"

#include <algorithm>

#include "contracts/engine_capabilities.hpp"
#include "base/utf8.hpp"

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

bool cloud_auth_supported(std::string_view engine, const CloudAuthOptions& options) {
  const std::string& source = options.source;
  if (options.provider == "aws-iam") return engine_supports(engine, EngineFeature::awsIamSignIn);
  if (options.provider == "entra") {
    return engine_supports(engine, EngineFeature::entraIdSignIn) && (source == "azure-cli" || source == "ondrel");
  }
  if (options.provider == "gcp-iam") {
    return engine_supports(engine, EngineFeature::cloudSqlIamSignIn) && (source == "adc" || source == "gcloud");
  }
  return false;
}

bool cloud_auth_texts_acceptable(const CloudAuthOptions& options) {
  for (const std::string* text : {&options.profile, &options.region, &options.account, &options.tenant, &options.keyFile}) {
    if (utf8::count_scalars(*text) > 1024 || text->find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
      return false;
    }
  }
  return true;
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
