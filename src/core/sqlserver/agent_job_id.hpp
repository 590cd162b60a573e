#pragma once
// SQL Server Agent job ids are checked before anything is sent to the server.

#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"

namespace ondrel::sqlserver {

// A GUID in its 36-character form (hyphens at 8, 13, 18 and 23, hexadecimal digits elsewhere),
// answered with upper-case letters; anything else is "metadata_query_failed" /
// "This job no longer exists, or this login can no longer see it."
Expected<std::string, AppError> validate_agent_job_id(std::string_view text);

}  // namespace ondrel::sqlserver
