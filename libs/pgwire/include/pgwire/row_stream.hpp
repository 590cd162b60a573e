#pragma once
// Rows of one request, pulled in batches: the server is read only as fast as batches are taken,
// so memory stays bounded by one batch plus one read buffer.

#include <asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/limits.hpp"
#include "pgwire/backend.hpp"
#include "pgwire/error.hpp"
#include "pgwire/exchange.hpp"
#include "pgwire/result.hpp"

namespace pgwire {

class Connection;

class RowStream {
 public:
  RowStream(RowStream&& other) noexcept;
  RowStream& operator=(RowStream&&) = delete;
  ~RowStream();  // a stream dropped before its end leaves the connection broken

  // The columns of the rows in the last batch.
  const std::vector<Column>& columns() const { return columns_; }
  // The server's text styles when those columns arrived: decode text values with them.
  const TextStyles& text_styles() const { return styles_; }
  // Clears `batch` and fills it with up to `max_rows` rows. False once every row was delivered;
  // the batch may still hold the last rows then. A server error ends the stream with that error.
  asio::awaitable<Result<bool>> next(RowBatch& batch, std::size_t max_rows, ondrel::Limits limits);
  const std::string& command_tag() const { return exchange_.command_tag(); }

 private:
  friend class Connection;
  explicit RowStream(Connection* connection, RequestKind kind) : connection_(connection), exchange_(kind) {}

  Connection* connection_;
  Exchange exchange_;
  std::vector<Column> columns_;
  std::optional<std::vector<Column>> next_columns_;  // a later statement's columns, for the next batch
  TextStyles styles_;
  std::optional<TextStyles> next_styles_;
  bool finished_ = false;
};

}  // namespace pgwire
