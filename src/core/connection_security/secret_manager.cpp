#include "core/connection_security/secret_manager.hpp"

#include "base/utf8.hpp"

namespace ondrel::connection_security {
namespace {

constexpr SecretManagerInfo kManagers[] = {
    {"1password", "1Password", "op", "The 1Password CLI (op)",
     "Install the 1Password CLI and turn on its 1Password app integration.",
     "Turn on the CLI integration in the 1Password app, or run op signin, then connect again."},
    {"vault", "Vault", "vault", "The Vault CLI (vault)", "Install the Vault CLI and sign in with vault login.",
     "Run vault login, then connect again."},
    {"aws-secrets-manager", "AWS Secrets Manager", "aws", "The AWS CLI (aws)",
     "Install the AWS CLI and sign in with aws configure or aws sso login.",
     "Run aws sso login or aws configure, then connect again."},
};

}  // namespace

const SecretManagerInfo& secret_manager_info(SecretManager manager) noexcept {
  return kManagers[static_cast<int>(manager)];
}

AppError secret_unavailable(std::string message) {
  return AppError(ErrorCode::connection_secret_unavailable, std::move(message));
}

Expected<std::optional<SecretSource>, AppError> secret_source_of(const profiles::PostgresConnectionRequest& request) {
  if (!request.security) return std::optional<SecretSource>();
  const std::string_view source = utf8::trim_white_space(request.security->passwordSource);
  if (source.empty()) return std::optional<SecretSource>();
  for (int i = 0; i < 3; ++i) {
    if (source == kManagers[i].source_value) {
      return std::optional<SecretSource>(SecretSource{
          static_cast<SecretManager>(i), std::string(utf8::trim_white_space(request.security->passwordReference))});
    }
  }
  return Unexpected(secret_unavailable("Ondrel does not know the secret manager \u201c" + std::string(source) +
                                       "\u201d. Choose 1Password, Vault or AWS Secrets Manager."));
}

}  // namespace ondrel::connection_security
