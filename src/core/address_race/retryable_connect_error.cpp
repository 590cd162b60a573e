#include "core/address_race/race_connect.hpp"

namespace ondrel::address_race {

bool is_retryable_connect_error(const AppError& error) noexcept {
  return error.code() == ErrorCode::connection_refused || error.code() == ErrorCode::connection_timeout;
}

}  // namespace ondrel::address_race
