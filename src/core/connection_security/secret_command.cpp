#include "core/connection_security/secret_command.hpp"

#include <arpa/inet.h>

#include "base/utf8.hpp"

namespace ondrel::connection_security {
namespace {

constexpr std::string_view kExampleVaultAddress = "https://vault.example.com:8200";
constexpr std::string_view kOptionOrLineBreak = "The secret reference can't start with - or hold line breaks.";

std::string vault_reference_message() {
  return "A Vault reference is path#field, like secret/app/db#password, optionally after the server address (" +
         std::string(kExampleVaultAddress) + "/secret/app/db#password).";
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

Expected<SecretCommand, std::string> vault_command(std::string_view reference) {
  std::string address;
  std::string_view path_part = reference;
  if (const std::size_t sep = reference.find("://"); sep != std::string_view::npos) {
    const std::string_view scheme = reference.substr(0, sep);
    const std::string_view rest = reference.substr(sep + 3);
    const std::size_t slash = rest.find('/');
    if ((scheme != "http" && scheme != "https") || slash == std::string_view::npos) {
      return Unexpected(vault_reference_message());
    }
    address = std::string(scheme) + "://" + std::string(rest.substr(0, slash));
    path_part = rest.substr(slash + 1);
  }
  std::string_view path = path_part;
  std::string_view field = "password";
  if (const std::size_t hash = path_part.rfind('#'); hash != std::string_view::npos) {
    path = path_part.substr(0, hash);
    field = path_part.substr(hash + 1);
  }
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty() || field.empty()) return Unexpected(vault_reference_message());
  if (path.starts_with('-')) return Unexpected(std::string(kOptionOrLineBreak));
  if (address.starts_with("http://")) {
    std::string_view server = std::string_view(address).substr(7);
    if (const std::size_t colon = server.rfind(':'); colon != std::string_view::npos) {
      const std::string_view port = server.substr(colon + 1);
      bool digits = true;
      for (const char c : port) digits = digits && c >= '0' && c <= '9';
      if (digits) server = server.substr(0, colon);
    }
    if (!is_loopback_host(server)) {
      return Unexpected(std::string("A Vault address on another computer must use https://, so the Vault token isn't sent in the clear."));
    }
  }
  SecretCommand command;
  command.args = {"kv", "get", "-field=" + std::string(field)};
  if (!address.empty()) command.args.push_back("-address=" + address);
  command.args.emplace_back(path);
  return command;
}

Expected<SecretCommand, std::string> aws_command(std::string_view reference) {
  std::string_view name = reference;
  std::optional<std::string> key;
  if (const std::size_t hash = reference.rfind('#'); hash != std::string_view::npos) {
    name = reference.substr(0, hash);
    key = std::string(reference.substr(hash + 1));
  }
  if (name.empty() || (key && key->empty())) {
    return Unexpected(std::string(
        "An AWS reference is the secret's name or ARN, with #key for one key of a JSON secret (prod/app/db#password)."));
  }
  SecretCommand command;
  command.args = {"secretsmanager", "get-secret-value", "--secret-id", std::string(name), "--query", "SecretString",
                  "--output", "text"};
  if (name.starts_with("arn:")) {
    if (auto region = aws_region_from_arn(name); region && !region->empty()) {
      command.args.emplace_back("--region");
      command.args.push_back(std::move(*region));
    }
  }
  command.json_key = std::move(key);
  return command;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (iequals(host, "localhost")) return true;
  const std::string text(host);
  unsigned char bytes[16];
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127;
  if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    for (int i = 0; i < 15; ++i) {
      if (bytes[i] != 0) return false;
    }
    return bytes[15] == 1;
  }
  return false;
}

std::optional<std::string> aws_region_from_arn(std::string_view arn) {
  if (arn.size() < 4) return std::nullopt;
  std::string_view rest = arn.substr(4);
  for (int piece = 0; piece < 2; ++piece) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    rest = rest.substr(colon + 1);
  }
  return std::string(rest.substr(0, rest.find(':')));
}

Expected<SecretCommand, std::string> build_secret_command(SecretManager manager, std::string_view reference) {
  reference = utf8::trim_white_space(reference);
  if (reference.empty()) return Unexpected(std::string("Enter what to read from the secret manager."));
  if (reference.starts_with('-') || reference.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return Unexpected(std::string(kOptionOrLineBreak));
  }
  switch (manager) {
    case SecretManager::OnePassword:
      if (!reference.starts_with("op://")) {
        return Unexpected(std::string("A 1Password reference starts with op://, like op://Vault/Item/password."));
      }
      return SecretCommand{{"read", "--no-newline", std::string(reference)}, std::nullopt};
    case SecretManager::Vault:
      return vault_command(reference);
    case SecretManager::AwsSecretsManager:
      return aws_command(reference);
  }
  return Unexpected(std::string(kOptionOrLineBreak));
}

}  // namespace ondrel::connection_security
