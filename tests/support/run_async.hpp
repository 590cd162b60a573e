#pragma once
// Runs a test body as a coroutine on its own io_context and waits for it; a fault in the body is
// raised again in the test. Inside it, CO_ASSERT stops the body.

#include <gtest/gtest.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <exception>
#include <functional>

// ASSERT for a coroutine test body: stops the body with co_return.
#define CO_ASSERT(condition)                                 \
  do {                                                       \
    const bool co_assert_ok_ = static_cast<bool>(condition); \
    EXPECT_TRUE(co_assert_ok_) << #condition;                \
    if (!co_assert_ok_) co_return;                           \
  } while (false)

namespace ondrel::testing {

inline void run_async(const std::function<asio::awaitable<void>(asio::any_io_executor)>& body) {
  asio::io_context io;
  std::exception_ptr failure;
  bool finished = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await body(io.get_executor());
        finished = true;
      },
      [&](std::exception_ptr e) { failure = e; });
  io.run();
  if (failure) std::rethrow_exception(failure);
  EXPECT_TRUE(finished);
}

}  // namespace ondrel::testing
