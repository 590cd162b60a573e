#include "quorvane/client/tds_client.hpp"

#include "base/status_macros.hpp"
#include "bounded.hpp"
#include "quorvane/tds/column_encode.hpp"
#include "quorvane/tds/rpc_request.hpp"

namespace quorvane {

asio::awaitable<TdsResultStream::Taken> TdsResultStream::take_token(ondrel::Limits limits) {
  if (lookahead_) {
    Taken t = std::move(*lookahead_);
    lookahead_.reset();
    co_return t;
  }
  Taken t;
  if (source_ended_) {
    t.end = true;
    co_return t;
  }
  auto next = co_await tokens_->next(std::move(limits));
  switch (next.kind) {
    case TdsDeadlineStream::Next::Kind::End:
      source_ended_ = true;
      t.end = true;
      break;
    case TdsDeadlineStream::Next::Kind::Error:
      source_ended_ = true;  // the token stream reports nothing after an error
      t.error = std::move(next.error);
      break;
    case TdsDeadlineStream::Next::Kind::Token:
      t.token = std::move(next.token);
      break;
  }
  co_return t;
}

asio::awaitable<TdsStatus> TdsResultStream::forward_to_metadata(ondrel::Limits limits) {
  for (;;) {
    if (!lookahead_) lookahead_ = co_await take_token(limits);
    if (lookahead_->error) co_return fail(*lookahead_->error);
    if (lookahead_->end || lookahead_->token.kind == TdsReceivedToken::Kind::NewResultset) co_return TdsStatus{};
    assembler_.tally(lookahead_->token);
    lookahead_.reset();
  }
}

asio::awaitable<TdsResult<std::optional<TdsResultItem>>> TdsResultStream::next_row(ondrel::Limits limits) {
  for (;;) {
    Taken t = co_await take_token(limits);
    if (t.error) co_return fail(std::move(*t.error));
    if (t.end) co_return std::optional<TdsResultItem>();
    ONDREL_CO_ASSIGN_OR_RETURN(auto item, assembler_.take(std::move(t.token)));
    if (item) co_return std::move(item);
  }
}

asio::awaitable<TdsResult<std::vector<std::vector<TdsRow>>>> TdsResultStream::into_result_sets(ondrel::Limits limits) {
  std::vector<std::vector<TdsRow>> sets;
  std::optional<std::vector<TdsRow>> current;
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto item, co_await next_row(limits));
    if (!item) break;
    if (item->kind == TdsResultItem::Kind::Metadata) {
      if (current) sets.push_back(std::move(*current));
      current.emplace();
    } else {
      if (!current) current.emplace();
      current->push_back(std::move(item->row));
    }
  }
  if (current) sets.push_back(std::move(*current));
  co_return sets;
}

asio::awaitable<TdsResult<std::vector<TdsRow>>> TdsResultStream::into_first_result(ondrel::Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto sets, co_await into_result_sets(std::move(limits)));
  if (sets.empty()) co_return std::vector<TdsRow>{};
  co_return std::move(sets.front());
}

asio::awaitable<TdsResult<TdsResultStream>> TdsClient::start_stream(ondrel::Limits limits) {
  TdsResultStream stream(*conn_);
  ONDREL_CO_RETURN_IF_ERROR(co_await stream.forward_to_metadata(std::move(limits)));
  co_return std::move(stream);
}

asio::awaitable<TdsResult<TdsResultStream>> TdsClient::batch_query(std::string text, ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(co_await conn_->flush_stream(limits));
  auto& ctx = conn_->context();
  const auto header = TdsPacketHeader::sql_batch(ctx.next_packet_id());
  const TdsSqlBatch batch{std::move(text), ctx.transaction_descriptor};
  ONDREL_CO_RETURN_IF_ERROR(co_await conn_->send(
      header, [&](Bytes& out) { return batch.encode(out); }, limits));
  co_return co_await start_stream(std::move(limits));
}

asio::awaitable<TdsResult<TdsResultStream>> TdsClient::execute_sql(std::string text,
                                                                    std::span<const TdsColumnData> params,
                                                                    ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(co_await conn_->flush_stream(limits));
  TdsRpcRequest req;
  req.procedure.id = kSpExecuteSql;
  req.params.push_back({"stmt", 0, TdsColumnData::string(std::move(text))});
  req.params.push_back({"params", 0, TdsColumnData::string("")});
  std::string declarations;
  for (std::size_t i = 0; i < params.size(); ++i) {
    TdsColumnData value = params[i].to_column_data();
    if (i > 0) declarations += ",";
    declarations += "@P" + std::to_string(i + 1) + " " + sql_type_declaration(value);
    req.params.push_back({"@P" + std::to_string(i + 1), 0, std::move(value)});
  }
  req.params[1].value = TdsColumnData::string(std::move(declarations));
  auto& ctx = conn_->context();
  req.transaction_descriptor = ctx.transaction_descriptor;
  const auto header = TdsPacketHeader::rpc(ctx.next_packet_id());
  ONDREL_CO_RETURN_IF_ERROR(co_await conn_->send(
      header, [&](Bytes& out) { return req.encode(out); }, limits));
  co_return co_await start_stream(std::move(limits));
}

asio::awaitable<TdsStatus> TdsClient::cancel_running_request(ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(conn_->poison_check());
  if (limits.cancel.is_cancelled()) co_return fail(cancel_stop());
  const auto header = TdsPacketHeader::attention(conn_->context().next_packet_id());
  conn_->set_inconsistent(true);
  const std::span<const std::uint8_t> no_payload;
  ONDREL_CO_RETURN_IF_ERROR(co_await conn_->send_packet(header, no_payload, limits));
  conn_->set_inconsistent(false);
  for (int pass = 0;; ++pass) {
    if (pass == 4) co_return fail(TdsError::protocol("Never got a DONE token acknowledging the Attention signal."));
    TdsDeadlineStream stream(*conn_);
    for (;;) {
      auto next = co_await stream.next(limits);
      if (next.kind == TdsDeadlineStream::Next::Kind::Error) co_return fail(std::move(next.error));
      if (next.kind == TdsDeadlineStream::Next::Kind::End) break;
      const auto k = next.token.kind;
      if ((k == TdsReceivedToken::Kind::Done || k == TdsReceivedToken::Kind::DoneInProc ||
           k == TdsReceivedToken::Kind::DoneProc) &&
          next.token.as<TokenDone>().has(done_status::Attention)) {
        co_return TdsStatus{};
      }
    }
    conn_->clear_message_complete();
  }
}

}  // namespace quorvane
