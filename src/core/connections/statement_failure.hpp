#pragma once
// How an engine reports a statement that this layer sent for it (a transaction statement, a status
// probe). The message is already the engine's user text for the failure.

#include <cstdint>
#include <string>

#include "base/expected.hpp"

namespace ondrel::connections {

struct StatementFailure {
  enum class Kind : std::uint8_t {
    database,    // the database answered with an error: the connection is still in step
    connection,  // the connection failed: nothing is known about the statement's effect
    timed_out,   // the deadline passed before the answer
    cancelled,   // the cancellation token fired before the answer
  };
  Kind kind = Kind::connection;
  std::string message;

  // Whether the database's answer to the statement was seen. When it was not, the connection's
  // state is unknown and the connection must not be used again.
  bool answered() const noexcept { return kind == Kind::database; }
};

using StatementOutcome = Expected<void, StatementFailure>;

}  // namespace ondrel::connections
