#pragma once
// Tracks the server's answer to one request, which always ends with ReadyForQuery: it classifies
// each message and refuses one that cannot come at that point, so a confused or hostile server
// breaks the connection instead of being misread. Requests queued together are answered in order,
// one Exchange after the other. It also keeps what every caller needs once the request is
// answered (the transaction status, the last command tag and the first server error), so a
// driver's operations do no bookkeeping of their own.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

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

// A set of events, for a driver that waits for some of them.
class EventSet {
 public:
  constexpr EventSet() = default;
  constexpr EventSet(std::initializer_list<Event> events) {
    for (const Event e : events) bits_ |= bit(e);
  }
  static constexpr EventSet all() {
    EventSet s;
    s.bits_ = ~0u;
    return s;
  }
  constexpr bool contains(Event e) const { return (bits_ & bit(e)) != 0; }
  constexpr EventSet operator|(EventSet other) const {
    EventSet s;
    s.bits_ = bits_ | other.bits_;
    return s;
  }
  constexpr EventSet without(EventSet other) const {
    EventSet s;
    s.bits_ = bits_ & ~other.bits_;
    return s;
  }

 private:
  static constexpr unsigned bit(Event e) { return 1u << static_cast<unsigned>(e); }
  unsigned bits_ = 0;
};

// Notices, notifications and parameter changes may arrive at any time and belong to no request.
bool is_asynchronous(const BackendMessage& message);

class Exchange {
 public:
  explicit Exchange(RequestKind kind) : kind_(kind) {}

  Result<Event> on_message(const BackendMessage& message);
  // Our CopyDone or CopyFail has gone out: the server ends the statement next.
  void end_copy_in() { copy_in_ = false; }
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  bool in_copy_in() const { return copy_in_; }

  // The status of the closing ReadyForQuery; meaningful once done().
  char transaction_status() const { return status_; }
  // The tag of the latest CommandComplete.
  const std::string& command_tag() const { return tag_; }
  // The first server error as the request's outcome, handed over once; success without one.
  Result<void> take_outcome();

 private:
  RequestKind kind_;
  std::optional<std::size_t> row_columns_;
  bool copy_in_ = false;
  bool copy_out_ = false;
  bool failed_ = false;
  bool done_ = false;
  char status_ = 'I';
  std::string tag_;
  std::optional<ServerMessage> error_;
};

// Builds a QueryResult from the messages of one request. A server error is kept and returned
// once the request is answered.
class ResultCollector {
 public:
  explicit ResultCollector(RequestKind kind) : exchange_(kind) {}

  // Feeds one message that is not asynchronous.
  Result<Event> on_message(const BackendMessage& message);
  // Takes in a message its exchange has already classified (a driver feeds the exchange itself).
  Result<void> collect(Event event, const BackendMessage& message);
  // The text styles in force from now on; a statement takes them when its columns arrive.
  void set_text_styles(const TextStyles& styles) { styles_ = styles; }
  Exchange& exchange() { return exchange_; }
  bool done() const { return exchange_.done(); }
  // The collected result, or the server's error carrying the statements that completed before
  // it. A COPY TO STDOUT among the statements is refused once the request is answered: its data
  // was read and dropped, since only a copy operation hands it over. Valid once done().
  Result<QueryResult> take();
  Result<StatementDescription> take_description();

 private:
  StatementResult& current();

  Exchange exchange_;
  QueryResult result_;
  StatementDescription description_;
  TextStyles styles_;
  bool open_ = false;  // the last statement has not completed yet
  bool copy_out_ = false;
};

}  // namespace pgwire
