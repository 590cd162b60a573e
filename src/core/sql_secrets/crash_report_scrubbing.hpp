#pragma once
// The fixed scrubbing that runs over the free-text fields of a crash report before it leaves the
// machine: connection addresses, credentials, tokens, quoted values, object names from database
// errors, e-mail and IPv4 addresses and home-folder user names are replaced, then the text is cut
// to 512 characters.

#include <string>
#include <string_view>

namespace ondrel::sql_secrets {

std::string scrub_crash_report_text(std::string_view text);

}  // namespace ondrel::sql_secrets
