#include "core/connection_security/secret_output.hpp"

#include <span>

#include "contracts/json.hpp"
#include "base/utf8.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::connection_security {
namespace {

constexpr std::string_view kExampleVaultAddress = "https://vault.example.com:8200";

bool contains_any(std::string_view text, std::initializer_list<std::string_view> markers) {
  for (const std::string_view m : markers) {
    if (text.find(m) != std::string_view::npos) return true;
  }
  return false;
}

std::string failure_detail(std::string_view error_output) {
  const std::string cleaned = replace_control_chars(error_output);
  std::string joined;
  std::size_t i = 0;
  while (i < cleaned.size()) {
    const std::size_t length = utf8::scalar_length_at(cleaned, i);
    const bool space = utf8::is_white_space(utf8::scalar_at(cleaned, i));
    if (space) {
      if (!joined.empty() && joined.back() != ' ') joined.push_back(' ');
    } else {
      joined.append(cleaned, i, length);
    }
    i += length;
  }
  if (!joined.empty() && joined.back() == ' ') joined.pop_back();
  std::string_view detail = joined;
  for (const std::string_view prefix : {"[ERROR]", "Error:", "error:"}) {
    if (detail.starts_with(prefix)) {
      detail.remove_prefix(prefix.size());
      detail = utf8::trim_white_space(detail);
    }
  }
  std::string out;
  if (utf8::count_scalars(detail) > 300) {
    out = std::string(utf8::first_scalars(detail, 300)) + "\u2026";
  } else {
    out = std::string(detail);
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::string replace_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8::scalar_length_at(text, i);
    const char32_t c = utf8::scalar_at(text, i);
    const bool malformed = length == 1 && static_cast<unsigned char>(text[i]) >= 0x80;
    if (!malformed && (c <= 0x1F || (c >= 0x7F && c <= 0x9F))) {
      out.push_back(' ');
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

Expected<std::string, AppError> read_secret_output(SecretManager manager, std::string_view output,
                                                   const std::optional<std::string>& json_key) {
  const SecretManagerInfo& info = secret_manager_info(manager);
  if (output.ends_with("\r\n")) {
    output.remove_suffix(2);
  } else if (output.ends_with('\n')) {
    output.remove_suffix(1);
  }
  std::string secret;
  if (!json_key) {
    secret.assign(output);
  } else {
    auto document = json::parse(output);
    if (!document) {
      return Unexpected(secret_unavailable(std::string(info.name) + " returned a secret that is not JSON, so it has no key \u201c" +
                                           *json_key + "\u201d. Leave out #" + *json_key + " to use the whole secret."));
    }
    const Json* member = json::member(*document, *json_key);
    bool found = false;
    if (member != nullptr && member->is_string()) {
      secret = member->get_ref<const std::string&>();
      found = true;
    } else if (member != nullptr && member->is_number()) {
      secret = member->dump();
      found = true;
    }
    // The parsed document held the secret too.
    if (document->is_object()) {
      for (auto& [key, value] : document->items()) {
        if (value.is_string()) platform::wipe_string(value.get_ref<std::string&>());
      }
    }
    if (!found) {
      return Unexpected(secret_unavailable("The " + std::string(info.name) + " secret has no text key \u201c" + *json_key +
                                           "\u201d."));
    }
  }
  if (secret.empty()) return Unexpected(secret_unavailable(std::string(info.name) + " returned an empty password."));
  return secret;
}

AppError classify_secret_tool_failure(SecretManager manager, std::string_view error_output) {
  const SecretManagerInfo& info = secret_manager_info(manager);
  std::string lowered(error_output);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  bool signed_out = false;
  switch (manager) {
    case SecretManager::OnePassword:
      signed_out = contains_any(lowered, {"not currently signed in", "not signed in", "no accounts configured",
                                          "authorization prompt dismissed", "session expired"});
      break;
    case SecretManager::Vault:
      signed_out = contains_any(lowered, {"missing client token", "permission denied", "code: 403", "token is expired"});
      break;
    case SecretManager::AwsSecretsManager:
      signed_out = contains_any(lowered, {"unable to locate credentials", "expiredtoken", "token has expired", "sso session",
                                          "unrecognizedclientexception",
                                          "the security token included in the request is invalid"});
      break;
  }
  if (signed_out) {
    return secret_unavailable(std::string(info.tool_title) + " is not signed in, or its sign-in has expired. " +
                              std::string(info.sign_in_hint));
  }
  std::string reach_hint;
  bool unreachable = false;
  if (manager == SecretManager::Vault && contains_any(lowered, {"connection refused", "no such host"})) {
    unreachable = true;
    reach_hint = " Put the server's address before the path (" + std::string(kExampleVaultAddress) +
                 "/secret/app/db#password): apps opened from the Dock or Start menu don't see VAULT_ADDR from a shell profile.";
  } else if (manager == SecretManager::AwsSecretsManager && contains_any(lowered, {"could not connect to the endpoint"})) {
    unreachable = true;
    reach_hint = " Check the network or VPN.";
  }
  if (unreachable) {
    return secret_unavailable(std::string(info.tool_title) + " could not reach " + std::string(info.name) + "." + reach_hint);
  }
  const std::string detail = failure_detail(error_output);
  if (detail.empty()) return secret_unavailable(std::string(info.tool_title) + " could not read the password.");
  return secret_unavailable(std::string(info.tool_title) + " could not read the password: " + detail + ".");
}

}  // namespace ondrel::connection_security
