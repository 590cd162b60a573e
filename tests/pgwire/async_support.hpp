#pragma once
// The pgwire tests' support: run_async and CO_ASSERT from the shared test support, and small helpers.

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

namespace pgwire::test {

using ondrel::testing::run_async;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ondrel::Limits seconds(int n) { return ondrel::Limits::within(std::chrono::seconds(n)); }

}  // namespace pgwire::test
