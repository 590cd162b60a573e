#pragma once
// The account that integrated sign-in to SQL Server would use, shown to the user beforehand.

#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sqlserver {

// "DOMAIN\user" or the bare user name, both trimmed of white space. None when the user name is
// absent, not UTF-8 or blank; a blank domain is no domain. A user name that already carries its
// domain or realm ("DOMAIN\user", "user@REALM", as directory-joined logins name accounts) is
// answered as it stands.
std::optional<std::string> compose_windows_account(std::optional<std::string_view> user,
                                                   std::optional<std::string_view> domain);

// The login user of this process, with the domain from USERDOMAIN when that is set: an ordinary
// local login knows no domain.
std::optional<std::string> windows_account_name();

}  // namespace ondrel::sqlserver
