#include "core/postgres_connection/postgres_connect_error.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>

#include <asio/error.hpp>

namespace ondrel::postgres_connection {
namespace {

AppError from_server(const pgwire::ServerMessage& server) {
  const std::string_view sqlstate = server.sqlstate();
  const std::string_view message = server.message();
  if (sqlstate == "28000") {
    if (message.find("pg_hba.conf") != std::string_view::npos) {
      return AppError::with_detail(AppError::of(ErrorCode::connection_host_not_allowed), message);
    }
    return AppError::of(ErrorCode::connection_authentication_failed);
  }
  if (sqlstate == "28P01") return AppError::of(ErrorCode::connection_authentication_failed);
  if (sqlstate == "3D000") return AppError::of(ErrorCode::connection_database_not_found);
  if (sqlstate == "42501") return AppError::of(ErrorCode::connection_authorization_failed);
  return AppError::with_detail(AppError::of(ErrorCode::connection_server_rejected), message);
}

AppError from_transport(const std::error_code& code) {
  if (code == asio::error::connection_refused) return AppError::of(ErrorCode::connection_refused);
  if (code == asio::error::timed_out) return AppError::of(ErrorCode::connection_timeout);
  if (code == asio::error::host_not_found || code == asio::error::host_not_found_try_again ||
      code == asio::error::no_data || code == std::errc::address_not_available ||
      code == std::errc::no_such_file_or_directory) {
    return AppError::of(ErrorCode::connection_name_resolution_failed);
  }
  return AppError::of(ErrorCode::connection_unavailable);
}

}  // namespace

AppError classify_postgres_connect_error(const pgwire::Error& error) {
  if (error.server) return from_server(*error.server);
  switch (error.kind) {
    case pgwire::ErrorKind::password_missing: return AppError::of(ErrorCode::connection_authentication_failed);
    // The client's own connect timeout and the operation's deadline both end here.
    case pgwire::ErrorKind::timeout: return AppError::of(ErrorCode::connection_timeout);
    case pgwire::ErrorKind::io:
      if (error.io) return from_transport(error.io);
      return AppError::of(ErrorCode::connection_unavailable);
    default: return AppError::of(ErrorCode::connection_unavailable);
  }
}

}  // namespace ondrel::postgres_connection
