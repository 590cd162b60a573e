#include "core/sqlserver/agent_job_id.hpp"

namespace ondrel::sqlserver {

Expected<std::string, AppError> validate_agent_job_id(std::string_view text) {
  const auto refused = [] {
    return Unexpected(AppError(ErrorCode::metadata_query_failed, "This job no longer exists, or this login can no longer see it."));
  };
  if (text.size() != 36) return refused();
  std::string canonical(text);
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    char& c = canonical[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return refused();
    } else if (c >= 'a' && c <= 'f') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return refused();
    }
  }
  return canonical;
}

}  // namespace ondrel::sqlserver
