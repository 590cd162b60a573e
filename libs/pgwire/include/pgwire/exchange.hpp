#pragma once
// Tracks the server's answer to one request, which always ends with ReadyForQuery: it classifies
// each message and refuses one that cannot come at that point, so a confused or hostile server
// breaks the connection instead of being misread. Requests queued together are answered in order,
// one Exchange after the other.

#include <cstddef>
#include <optional>

#include "pgwire/backend.hpp"
#include "pgwire/error.hpp"
#include "pgwire/result.hpp"

namespace pgwire {

enum class RequestKind {
  simple_query,        // Query
  extended_query,      // Parse, Bind, Describe portal, Execute, Sync
  describe_statement,  // Parse, Describe statement, Sync
};

enum class Event {
  nothing,          // bookkeeping (ParseComplete, BindComplete, CloseComplete)
  parameter_types,  // ParameterDescription
  columns,          // RowDescription
  no_data,          // NoData
  row,              // DataRow, already checked against the columns
  complete,         // CommandComplete
  empty_query,      // EmptyQueryResponse
  copy_in,          // CopyInResponse: the caller must now send CopyData and CopyDone or CopyFail
  copy_out,         // CopyOutResponse
  copy_data,        // CopyData of a COPY TO STDOUT
  copy_done,        // CopyDone
  error,            // ErrorResponse; the rest of the request is skipped by the server
  ready,            // ReadyForQuery: the request is answered
};

// Notices, notifications and parameter changes may arrive at any time and belong to no request.
bool is_asynchronous(const BackendMessage& message);

class Exchange {
 public:
  explicit Exchange(RequestKind kind) : kind_(kind) {}

  Result<Event> on_message(const BackendMessage& message);
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  bool in_copy_in() const { return copy_in_; }

 private:
  RequestKind kind_;
  std::optional<std::size_t> row_columns_;
  bool copy_in_ = false;
  bool copy_out_ = false;
  bool failed_ = false;
  bool done_ = false;
};

// Builds a QueryResult from the messages of one request. A server error is kept and returned
// once the request is answered.
class ResultCollector {
 public:
  explicit ResultCollector(RequestKind kind) : exchange_(kind) {}

  // Feeds one message that is not asynchronous.
  Result<Event> on_message(const BackendMessage& message);
  bool done() const { return exchange_.done(); }
  // The collected result or the server's error; valid once done().
  Result<QueryResult> take();
  Result<StatementDescription> take_description();

 private:
  StatementResult& current();

  Exchange exchange_;
  QueryResult result_;
  StatementDescription description_;
  bool open_ = false;  // the last statement has not completed yet
  std::optional<ServerMessage> error_;
};

}  // namespace pgwire
