#pragma once
// COPY in both directions over a connection that is busy with it until the copy ends.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/limits.hpp"
#include "pgwire/error.hpp"
#include "pgwire/exchange.hpp"

namespace pgwire {

class Connection;

// COPY ... TO STDOUT: data chunks as the server sends them (usually one row each).
class CopyOut {
 public:
  CopyOut(CopyOut&& other) noexcept;
  CopyOut& operator=(CopyOut&&) = delete;
  ~CopyOut();

  // Appends the next chunk to `out`; false at the end.
  asio::awaitable<Result<bool>> next(std::string& out, ondrel::Limits limits);
  const std::string& command_tag() const { return exchange_.command_tag(); }

 private:
  friend class Connection;
  explicit CopyOut(Connection* connection) : connection_(connection), exchange_(RequestKind::simple_query) {}
  Connection* connection_;
  Exchange exchange_;
  bool finished_ = false;
};

// COPY ... FROM STDIN: the caller writes data, then finishes or aborts.
class CopyIn {
 public:
  CopyIn(CopyIn&& other) noexcept;
  CopyIn& operator=(CopyIn&&) = delete;
  ~CopyIn();

  asio::awaitable<Result<void>> write(std::string_view data, ondrel::Limits limits);
  // Ends the copy and returns the number of rows the server took.
  asio::awaitable<Result<std::uint64_t>> finish(ondrel::Limits limits);
  // Aborts the copy; the server rolls it back and answers with an error that is consumed here.
  asio::awaitable<Result<void>> abort(std::string reason, ondrel::Limits limits);

 private:
  friend class Connection;
  explicit CopyIn(Connection* connection) : connection_(connection), exchange_(RequestKind::simple_query) {}
  asio::awaitable<Result<std::uint64_t>> end(ondrel::Limits limits);
  Connection* connection_;
  Exchange exchange_;
  bool finished_ = false;
};

}  // namespace pgwire
