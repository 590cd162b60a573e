#include "pgwire/row_stream.hpp"

#include "base/status_macros.hpp"
#include "operation.hpp"

namespace pgwire {

using detail::failure;

namespace {
const EventSet copy_events{Event::copy_in, Event::copy_out, Event::copy_data, Event::copy_done};
Error copy_as_rows() { return Error{ErrorKind::usage, "COPY cannot be streamed as rows", std::nullopt, {}}; }
}  // namespace

asio::awaitable<Result<RowStream>> Connection::stream(Request request, ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(check_usable());
  if (request.kind == RequestKind::describe_statement) co_return fail(ErrorKind::usage, "a description has no rows");
  ONDREL_CO_RETURN_IF_ERROR(encode_request(request));
  detail::BusyGuard busy_guard(*this, 1);
  detail::OpScope scope(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  RowStream stream(this, request.kind);
  // Read up to the first row description, so the caller knows the columns before any batch.
  BackendMessage message;
  const EventSet wanted = EventSet{Event::columns} | copy_events;
  auto event = co_await drive(stream.exchange_, message, wanted);
  if (!event) {
    stream.connection_ = nullptr;
    co_return failure<RowStream>(std::move(event).error());
  }
  if (*event == Event::columns) {
    stream.columns_ = std::get<RowDescription>(message).columns;
    stream.styles_ = text_styles();
    busy_guard.hand_over();
    co_return stream;
  }
  if (*event == Event::ready) {
    stream.finished_ = true;
    ONDREL_CO_RETURN_IF_ERROR(stream.exchange_.take_outcome());
    co_return stream;
  }
  stream.connection_ = nullptr;
  co_return failure<RowStream>(mark_broken(copy_as_rows()));
}

RowStream::RowStream(RowStream&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(std::move(other.exchange_)),
      columns_(std::move(other.columns_)),
      next_columns_(std::move(other.next_columns_)),
      styles_(other.styles_),
      next_styles_(other.next_styles_),
      finished_(other.finished_) {}

RowStream::~RowStream() {
  if (connection_ != nullptr && !finished_) connection_->end_operation(false);
}

asio::awaitable<Result<bool>> RowStream::next(RowBatch& batch, std::size_t max_rows, ondrel::Limits limits) {
  batch.clear();
  if (finished_ || connection_ == nullptr) co_return false;
  if (next_columns_) {
    columns_ = std::move(*next_columns_);
    next_columns_.reset();
    styles_ = next_styles_.value_or(styles_);
    next_styles_.reset();
  }
  batch.set_column_count(columns_.size());
  Connection& c = *connection_;
  detail::OpScope scope(c, limits);
  BackendMessage message;
  const EventSet wanted = EventSet{Event::row, Event::columns} | copy_events;
  while (batch.size() < max_rows) {
    auto event = co_await c.drive(exchange_, message, wanted);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    switch (*event) {
      case Event::row:
        if (auto ok = batch.append(std::get<DataRow>(message)); !ok) {
          finished_ = true;
          co_return failure<bool>(c.mark_broken(std::move(ok).error()));
        }
        break;
      case Event::columns: {
        auto columns = std::get<RowDescription>(message).columns;
        if (!batch.empty()) {
          next_columns_ = std::move(columns);
          next_styles_ = c.text_styles();
          co_return true;
        }
        columns_ = std::move(columns);
        styles_ = c.text_styles();
        batch.set_column_count(columns_.size());
        break;
      }
      case Event::ready: {
        finished_ = true;
        ONDREL_CO_RETURN_IF_ERROR(exchange_.take_outcome());
        co_return false;
      }
      default:
        finished_ = true;
        co_return failure<bool>(c.mark_broken(copy_as_rows()));
    }
  }
  co_return true;
}

}  // namespace pgwire
