#include "core/sqlserver/windows_account.hpp"

#include <cstdlib>

#include "base/utf8.hpp"
#include "platform/login_account.hpp"

namespace ondrel::sqlserver {

std::optional<std::string> compose_windows_account(std::optional<std::string_view> user,
                                                   std::optional<std::string_view> domain) {
  if (!user || !utf8::is_valid(*user)) return std::nullopt;
  const std::string_view name = utf8::trim_white_space(*user);
  if (name.empty()) return std::nullopt;
  if (name.find('\\') != std::string_view::npos || name.find('@') != std::string_view::npos) {
    return std::string(name);
  }
  const std::string_view prefix =
      domain && utf8::is_valid(*domain) ? utf8::trim_white_space(*domain) : std::string_view();
  if (prefix.empty()) return std::string(name);
  std::string account(prefix);
  account.push_back('\\');
  account.append(name);
  return account;
}

std::optional<std::string> windows_account_name() {
  const auto user = platform::login_user_name();
  const char* domain = std::getenv("USERDOMAIN");
  return compose_windows_account(user ? std::optional<std::string_view>(*user) : std::nullopt,
                                 domain ? std::optional<std::string_view>(domain) : std::nullopt);
}

}  // namespace ondrel::sqlserver
