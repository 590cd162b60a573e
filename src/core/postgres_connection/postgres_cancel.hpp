#pragma once
// Cancelling what a PostgreSQL session runs: a cancel request over a new, short-lived connection
// to the address the session used, with the session's TLS settings. It never touches the
// session's own connection, so it can be sent while that connection is busy.

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "pgwire/cancel_request.hpp"

namespace ondrel::postgres_connection {

// The session's address (none over an SSH tunnel's stream), TLS mode and connector, connect
// timeout, keepalive and backend key, as the client recorded them when it connected.
using PostgresCancelHandle = pgwire::CancelTarget;

// True when the request was delivered (whether or not anything was running); false when it could
// not be: no address (a tunnelled session: nothing is sent), connect, TLS or write failures.
asio::awaitable<bool> cancel_postgres_query(const PostgresCancelHandle& handle, Limits limits);

}  // namespace ondrel::postgres_connection
