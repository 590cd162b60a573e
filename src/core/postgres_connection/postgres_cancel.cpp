#include "core/postgres_connection/postgres_cancel.hpp"

#include <asio/this_coro.hpp>

namespace ondrel::postgres_connection {

asio::awaitable<bool> cancel_postgres_query(const PostgresCancelHandle& handle, Limits limits) {
  if (!handle.reachable) co_return false;
  const auto executor = co_await asio::this_coro::executor;
  const PostgresCancelHandle target = handle;
  auto sent = co_await pgwire::send_cancel_request(executor, target, limits);
  co_return sent.has_value();
}

}  // namespace ondrel::postgres_connection
