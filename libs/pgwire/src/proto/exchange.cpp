#include "pgwire/exchange.hpp"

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
  if (std::holds_alternative<ReadyForQuery>(message)) {
    if (copy_in_ || copy_out_) {
      // The server leaves copy mode only through CopyDone or an error.
      return unexpected("ReadyForQuery during COPY");
    }
    done_ = true;
    return Event::ready;
  }
  if (std::holds_alternative<ErrorResponse>(message)) {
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
  if (std::holds_alternative<CommandComplete>(message)) {
    if (kind_ == RequestKind::describe_statement) return unexpected("CommandComplete");
    row_columns_.reset();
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

StatementResult& ResultCollector::current() {
  if (!open_) {
    result_.statements.emplace_back();
    open_ = true;
  }
  return result_.statements.back();
}

Result<Event> ResultCollector::on_message(const BackendMessage& message) {
  auto event = exchange_.on_message(message);
  if (!event) return event;
  switch (*event) {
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
      break;
    }
    case Event::row:
      if (auto ok = current().rows.append(std::get<DataRow>(message)); !ok) return ondrel::Unexpected(std::move(ok).error());
      break;
    case Event::complete:
      current().command_tag = std::string(std::get<CommandComplete>(message).tag);
      open_ = false;
      break;
    case Event::empty_query:
      current().empty_query = true;
      open_ = false;
      break;
    case Event::error:
      if (!error_) error_ = std::get<ErrorResponse>(message).message;
      open_ = false;
      break;
    case Event::ready: result_.transaction_status = std::get<ReadyForQuery>(message).status; break;
    case Event::copy_in:
    case Event::copy_out:
    case Event::copy_data:
    case Event::copy_done:
    case Event::nothing:
    case Event::no_data: break;
  }
  return event;
}

Result<QueryResult> ResultCollector::take() {
  if (error_) {
    Error e{ErrorKind::server, std::string(error_->message()), std::move(*error_), {}};
    return ondrel::Unexpected(std::move(e));
  }
  return std::move(result_);
}

Result<StatementDescription> ResultCollector::take_description() {
  if (error_) {
    Error e{ErrorKind::server, std::string(error_->message()), std::move(*error_), {}};
    return ondrel::Unexpected(std::move(e));
  }
  return std::move(description_);
}

}  // namespace pgwire
