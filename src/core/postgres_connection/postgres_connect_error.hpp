#pragma once
// What went wrong when a PostgreSQL connection could not be opened, as a connection code and a
// short engine-neutral sentence (the caller later names PostgreSQL in it). The address race reads
// only the code: refused and timed out let it try the next address.

#include "contracts/error.hpp"
#include "pgwire/error.hpp"

namespace ondrel::postgres_connection {

// The server's SQLSTATE decides first (28000 mentioning pg_hba.conf is an access rule, not a
// password problem); then a login that needed a password the caller did not give; then the
// transport's cause. Anything else (TLS, a protocol fault, a closed connection) is
// connection_unavailable. Never fails.
AppError classify_postgres_connect_error(const pgwire::Error& error);

}  // namespace ondrel::postgres_connection
