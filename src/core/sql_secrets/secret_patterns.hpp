#pragma once
// The fixed regular expressions of SQL redaction, compiled once per process on first use and then
// shared read-only. A pattern that does not compile stops the process: it is a build fault.

#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sql_secrets {

enum class SecretPattern { UrlCredentials, ConninfoPassword, PasswordKeyword, FormatPlaceholder };

bool pattern_matches(SecretPattern pattern, std::string_view subject);

// Replaces every match of a replacing pattern (URL credentials, conninfo password); nullopt when
// there was no match.
std::optional<std::string> pattern_replace_all(SecretPattern pattern, std::string_view subject);

}  // namespace ondrel::sql_secrets
