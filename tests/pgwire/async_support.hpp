#pragma once
// Runs a test body as a coroutine on its own io_context. Inside it, CO_ASSERT stops the body.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <exception>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "pgwire/connection.hpp"
#include "support/test_servers.hpp"

#define CO_ASSERT(condition)                          \
  do {                                                \
    const bool co_assert_ok_ = static_cast<bool>(condition); \
    EXPECT_TRUE(co_assert_ok_) << #condition;         \
    if (!co_assert_ok_) co_return;                    \
  } while (false)

namespace pgwire::test {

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

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline Limits seconds(int n) { return Limits::within(std::chrono::seconds(n)); }

}  // namespace pgwire::test
