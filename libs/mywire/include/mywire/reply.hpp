#pragma once
// Tracks the server's answer to one command: it classifies each packet, refuses one that cannot
// come at that point, keeps the result set's columns and notes how the command ended (the OK packet
// that a later command's caller reads, or the server's error). Multi-results are followed to the
// last one. The driver feeds packets until done().

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "mywire/error.hpp"
#include "mywire/messages.hpp"

namespace mywire {

enum class ReplyKind {
  simple,   // OK or ERR only (ping, init_db, reset)
  query,    // COM_QUERY: OK or text result sets, possibly several
  execute,  // COM_STMT_EXECUTE: OK or binary result sets
  prepare,  // COM_STMT_PREPARE: the statement's parameters and columns
};

enum class ReplyEvent {
  ok,           // a result without rows ended with an OK packet (see ok())
  columns,      // a result set's columns are all known (see columns())
  row,          // a row of the open result set
  rows_done,    // the open result set ended (see ok())
  prepared,     // the prepared statement is described (see statement())
  error,        // the server's ERR packet (see error()); the command is over
  skip,         // bookkeeping (a column definition, an EOF between columns and rows)
};

struct PreparedInfo {
  std::uint32_t id = 0;
  std::vector<Column> params;
  std::vector<Column> columns;
  std::uint16_t warnings = 0;
};

class Reply {
 public:
  Reply(ReplyKind kind, std::uint32_t capabilities) : kind_(kind), capabilities_(capabilities) {}

  Result<ReplyEvent> on_packet(std::string_view payload);
  // The whole command has been answered.
  bool done() const { return state_ == State::done; }
  bool failed() const { return error_.has_value(); }
  // More result sets follow the one that just ended.
  bool more_results() const { return state_ == State::first; }

  const std::vector<Column>& columns() const { return columns_; }
  const OkPacket& ok() const { return ok_; }
  const ServerError& error() const { return *error_; }
  const PreparedInfo& statement() const { return prepared_; }
  // The OK packet the command ended with: none when it failed or has not ended.
  std::optional<OkPacket> final_ok() const;

 private:
  enum class State { first, columns, columns_eof, rows, params, params_eof, statement_columns, statement_columns_eof, done };
  Result<ReplyEvent> on_first(std::string_view payload);
  Result<ReplyEvent> end_of_result(OkPacket ok);
  Result<ReplyEvent> after_definitions();
  ondrel::Unexpected<Error> unexpected(std::string_view what) const;

  ReplyKind kind_;
  std::uint32_t capabilities_;
  State state_ = State::first;
  std::size_t expected_columns_ = 0;
  std::size_t announced_columns_ = 0;  // of a prepared statement, read after its parameters
  std::vector<Column> columns_;
  OkPacket ok_;
  std::optional<ServerError> error_;
  PreparedInfo prepared_;
};

}  // namespace mywire
