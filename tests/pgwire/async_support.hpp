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
#include "support/run_async.hpp"
#include "support/test_servers.hpp"

#define CO_ASSERT(condition)                          \
  do {                                                \
    const bool co_assert_ok_ = static_cast<bool>(condition); \
    EXPECT_TRUE(co_assert_ok_) << #condition;         \
    if (!co_assert_ok_) co_return;                    \
  } while (false)

namespace pgwire::test {

using ondrel::testing::run_async;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline Limits seconds(int n) { return Limits::within(std::chrono::seconds(n)); }

}  // namespace pgwire::test
