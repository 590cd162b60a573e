#include "core/postgres_connection/postgres_address_attempt.hpp"

#include <utility>

#include <asio/this_coro.hpp>

#include "core/postgres_connection/postgres_connect_error.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::postgres_connection {

asio::awaitable<Expected<PostgresClient, AppError>> connect_postgres_address(
    std::shared_ptr<const pgwire::ConnectOptions> base, asio::ip::address address, Limits limits) {
  pgwire::ConnectOptions options = *base;
  options.address = address.to_string();
  const auto executor = co_await asio::this_coro::executor;
  // The client wipes the password it is given once it has signed in, or failed to.
  auto client = co_await pgwire::Connection::connect(executor, std::move(options), limits);
  if (!client) co_return Unexpected(classify_postgres_connect_error(client.error()));
  co_return std::move(*client);
}

address_race::Attempt<PostgresClient> postgres_address_attempt(std::shared_ptr<const pgwire::ConnectOptions> base) {
  return [base](asio::ip::address address, Limits limits) -> asio::awaitable<Expected<PostgresClient, AppError>> {
    co_return co_await connect_postgres_address(base, address, limits);
  };
}

}  // namespace ondrel::postgres_connection
