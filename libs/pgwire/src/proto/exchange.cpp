#include "pgwire/exchange.hpp"

#include <memory>

#include "base/status_macros.hpp"

namespace pgwire {

namespace {
ondrel::Unexpected<Error> unexpected(std::string_view what) {
  return fail(ErrorKind::protocol, "unexpected " + std::string(what) + " from the server");
}
}  // namespace

bool is_asynchronous(const BackendMessage& message) {
  return std::holds_alternative<Notice>(message) || std::holds_alternative<Notification>(message) ||
         std::holds_alternative<ParameterStatus>(message);
}

Result<Event> Exchange::on_message(const BackendMessage& message) {
  if (done_) return unexpected("message after the end of a request");
  const bool extended = kind_ != RequestKind::simple_query;
  if (const auto* ready = std::get_if<ReadyForQuery>(&message)) {
    if (copy_in_ || copy_out_) {
      // The server leaves copy mode only through CopyDone or an error.
      return unexpected("ReadyForQuery during COPY");
    }
    done_ = true;
    status_ = ready->status;
    return Event::ready;
  }
  if (const auto* error = std::get_if<ErrorResponse>(&message)) {
    // Only the first error is the request's: the server skips the rest of it after one.
    if (!failed_) error_ = error->message;
    failed_ = true;
    copy_in_ = copy_out_ = false;
    row_columns_.reset();
    return Event::error;
  }
  if (failed_ && kind_ != RequestKind::simple_query) return unexpected("message after an error");
  if (copy_in_) return unexpected("message during COPY FROM STDIN");
  if (copy_out_) {
    if (std::holds_alternative<CopyData>(message)) return Event::copy_data;
    if (std::holds_alternative<CopyDone>(message)) {
      copy_out_ = false;
      return Event::copy_done;
    }
    return unexpected("message during COPY TO STDOUT");
  }
  if (std::holds_alternative<ParseComplete>(message) || std::holds_alternative<BindComplete>(message) ||
      std::holds_alternative<CloseComplete>(message)) {
    if (!extended) return unexpected("extended-protocol message");
    return Event::nothing;
  }
  if (std::holds_alternative<ParameterDescription>(message)) {
    if (kind_ != RequestKind::describe_statement) return unexpected("ParameterDescription");
    return Event::parameter_types;
  }
  if (const auto* d = std::get_if<RowDescription>(&message)) {
    row_columns_ = d->columns.size();
    return Event::columns;
  }
  if (std::holds_alternative<NoData>(message)) {
    if (!extended) return unexpected("NoData");
    row_columns_.reset();
    return Event::no_data;
  }
  if (const auto* row = std::get_if<DataRow>(&message)) {
    if (kind_ == RequestKind::describe_statement || !row_columns_) return unexpected("DataRow without a description");
    if (row->count != *row_columns_) return unexpected("DataRow with a wrong field count");
    return Event::row;
  }
  if (const auto* complete = std::get_if<CommandComplete>(&message)) {
    if (kind_ == RequestKind::describe_statement) return unexpected("CommandComplete");
    row_columns_.reset();
    tag_.assign(complete->tag);
    return Event::complete;
  }
  if (std::holds_alternative<EmptyQuery>(message)) {
    if (kind_ == RequestKind::describe_statement) return unexpected("EmptyQueryResponse");
    row_columns_.reset();
    return Event::empty_query;
  }
  if (const auto* copy = std::get_if<CopyResponse>(&message)) {
    if (kind_ == RequestKind::describe_statement || copy->kind == 'W') return unexpected("copy response");
    if (copy->kind == 'G') {
      copy_in_ = true;
      return Event::copy_in;
    }
    copy_out_ = true;
    return Event::copy_out;
  }
  if (is_asynchronous(message)) return Event::nothing;
  return unexpected("message");
}

Result<void> Exchange::take_outcome() {
  if (!error_) return {};
  auto error = std::move(*error_);
  error_.reset();
  return ondrel::Unexpected(server_error(std::move(error)));
}

StatementResult& ResultCollector::current() {
  if (!open_) {
    result_.statements.emplace_back();
    open_ = true;
  }
  return result_.statements.back();
}

Result<Event> ResultCollector::on_message(const BackendMessage& message) {
  ONDREL_ASSIGN_OR_RETURN(const Event event, exchange_.on_message(message));
  ONDREL_RETURN_IF_ERROR(collect(event, message));
  return event;
}

Result<void> ResultCollector::collect(Event event, const BackendMessage& message) {
  switch (event) {
    case Event::parameter_types:
      description_.parameter_types = std::get<ParameterDescription>(message).types;
      result_.parameter_types = description_.parameter_types;
      break;
    case Event::columns: {
      const auto& columns = std::get<RowDescription>(message).columns;
      description_.columns = columns;
      auto& s = current();
      s.columns = columns;
      s.rows.set_column_count(columns.size());
      s.styles = styles_;
      break;
    }
    case Event::row: ONDREL_RETURN_IF_ERROR(current().rows.append(std::get<DataRow>(message))); break;
    case Event::complete:
      current().command_tag = exchange_.command_tag();
      open_ = false;
      break;
    case Event::empty_query:
      current().empty_query = true;
      open_ = false;
      break;
    case Event::error: open_ = false; break;
    case Event::ready: result_.transaction_status = exchange_.transaction_status(); break;
    case Event::copy_out: copy_out_ = true; break;
    case Event::copy_in:
    case Event::copy_data:
    case Event::copy_done:
    case Event::nothing:
    case Event::no_data: break;
  }
  return {};
}

Result<QueryResult> ResultCollector::take() {
  auto outcome = exchange_.take_outcome();
  if (outcome && !copy_out_) return std::move(result_);
  Error error = outcome ? Error{ErrorKind::usage,
                                "COPY TO STDOUT hands its data only to a copy operation; this request dropped it",
                                std::nullopt, {}}
                        : std::move(outcome).error();
  // The statement that failed (perhaps with some of its rows) did not complete; the ones before it did.
  auto completed = std::make_shared<QueryResult>();
  completed->transaction_status = result_.transaction_status;
  for (auto& statement : result_.statements) {
    if (!statement.command_tag.empty() || statement.empty_query) completed->statements.push_back(std::move(statement));
  }
  error.completed = std::move(completed);
  return ondrel::Unexpected(std::move(error));
}

Result<StatementDescription> ResultCollector::take_description() {
  ONDREL_RETURN_IF_ERROR(exchange_.take_outcome());
  return std::move(description_);
}

}  // namespace pgwire
