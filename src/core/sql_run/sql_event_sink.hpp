#pragma once
// How a running SQL job reaches the page: either every message is emitted as a named application
// event, or, when the page gave a channel, every message is one SqlRunMessage text through it.
// A sink never mixes the two.

#include <functional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "core/sql_run/run_messages.hpp"

namespace ondrel::sql_run {

class SqlEventSink {
 public:
  // Both answer the shell's refusal as text (a closed window or channel).
  using EmitEvent = std::function<Expected<void, std::string>(std::string_view event, std::string_view payload_json)>;
  using SendToChannel = std::function<Expected<void, std::string>(std::string message_json)>;

  static SqlEventSink through_events(EmitEvent emit) { return SqlEventSink(std::move(emit), nullptr); }
  static SqlEventSink through_channel(SendToChannel send) { return SqlEventSink(nullptr, std::move(send)); }

  bool uses_channel() const noexcept { return static_cast<bool>(channel_); }

  // Each fails with the shell's text, or when the payload cannot be written as JSON. Nothing is
  // retried; the caller decides what a failure means.
  Expected<void, std::string> send_batch(SqlQueryBatch batch) const;
  Expected<void, std::string> send_complete(SqlQueryCompletion completion) const;
  Expected<void, std::string> send_failed(SqlQueryFailure failure) const;
  Expected<void, std::string> send_cancelled(SqlQueryCompletion completion) const;

  Expected<void, std::string> send(const SqlQueryEvent& event) const;

 private:
  SqlEventSink(EmitEvent emit, SendToChannel channel) : emit_(std::move(emit)), channel_(std::move(channel)) {}

  EmitEvent emit_;
  SendToChannel channel_;
};

}  // namespace ondrel::sql_run
