#pragma once
// One attempt of the address race for PostgreSQL: the shared client configuration with one
// address filled in, connected, negotiated and signed in.

#include <memory>

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/address_race/race_connect.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

using PostgresClient = std::unique_ptr<pgwire::Connection>;

// Connects to `address` (the host name of `base` stays the TLS server name and the name checked
// against the certificate; nothing is looked up). Works on its own copy of `base`, whose password
// is wiped once the login is done. A failure is classified for the race.
asio::awaitable<Expected<PostgresClient, AppError>> connect_postgres_address(
    std::shared_ptr<const pgwire::ConnectOptions> base, asio::ip::address address, Limits limits);

// The race's attempt over `base`.
address_race::Attempt<PostgresClient> postgres_address_attempt(std::shared_ptr<const pgwire::ConnectOptions> base);

}  // namespace ondrel::postgres_connection
