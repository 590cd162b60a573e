#include "core/query_history/transaction_outcome.hpp"

#include <array>
#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace ondrel::query_history {

using connections::SqlTransactionStatus;

namespace {

bool is_word_char(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Skips Unicode white space and comments until neither starts at `at`.
std::size_t skip_space_and_comments(std::string_view sql, std::size_t at) noexcept {
  for (;;) {
    const std::size_t before = at;
    while (at < sql.size() && utf8::is_white_space(utf8::scalar_at(sql, at))) at += utf8::scalar_length_at(sql, at);
    const std::string_view rest = sql.substr(at);
    if (rest.starts_with("--") || rest.starts_with("#")) {
      const auto end = sql.find('\n', at);
      at = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (rest.starts_with("/*")) {
      const auto end = sql.find("*/", at + 2);
      at = end == std::string_view::npos ? sql.size() : end + 2;
    }
    if (at == before) return at;
  }
}

}  // namespace

TransactionControl classify_transaction_control(std::string_view sql) noexcept {
  std::array<std::string, 3> words;
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < words.size()) {
    at = skip_space_and_comments(sql, at);
    std::size_t end = at;
    while (end < sql.size() && is_word_char(sql[end])) ++end;
    if (end == at) break;
    words[count++] = ascii::to_upper(sql.substr(at, end - at));
    at = end;
  }
  if (count == 0) return TransactionControl::none;
  const std::string& first = words[0];
  const bool second_prepared = count > 1 && words[1] == "PREPARED";
  if (first == "BEGIN") return TransactionControl::begin;
  if (first == "START") return count > 1 && words[1] == "TRANSACTION" ? TransactionControl::begin : TransactionControl::none;
  if (first == "COMMIT" || first == "END") return second_prepared ? TransactionControl::none : TransactionControl::commit;
  if (first == "ROLLBACK" || first == "ABORT") {
    bool to = false;
    for (std::size_t i = 0; i < count; ++i) to = to || words[i] == "TO";
    return second_prepared || to ? TransactionControl::none : TransactionControl::rollback;
  }
  return TransactionControl::none;
}

namespace {

bool in_transaction(SqlTransactionStatus status) noexcept {
  return status == SqlTransactionStatus::in_transaction || status == SqlTransactionStatus::failed_transaction;
}

}  // namespace

TransactionOutcomeResolution resolve_transaction_outcome(SqlTransactionStatus before,
                                                         const std::optional<std::vector<TransactionControl>>& classes,
                                                         bool completed, SqlTransactionStatus after) {
  if (!classes) {
    if (in_transaction(after)) return {RunOutcome::open, EarlierRuns::left, after};
    if (after == SqlTransactionStatus::uncertain) return {RunOutcome::none, EarlierRuns::left, after};
    return {RunOutcome::none, in_transaction(before) ? EarlierRuns::cleared : EarlierRuns::left, after};
  }

  bool had = in_transaction(before);
  SqlTransactionStatus state = had ? before : SqlTransactionStatus::idle;
  EarlierRuns earlier = EarlierRuns::left;
  bool wrote = false;
  bool undone = false;
  const auto close = [&](bool rolled_back) {
    if (had) earlier = rolled_back ? EarlierRuns::rolled_back : EarlierRuns::cleared;
    undone = undone || (wrote && rolled_back);
    wrote = false;
    had = false;
    state = SqlTransactionStatus::idle;
  };
  for (const TransactionControl control : *classes) {
    switch (control) {
      case TransactionControl::begin:
        if (!in_transaction(state)) state = SqlTransactionStatus::in_transaction;
        break;
      case TransactionControl::rollback:
        if (in_transaction(state)) close(true);
        break;
      case TransactionControl::commit:
        // A commit of a failed transaction rolls it back.
        if (in_transaction(state)) close(state == SqlTransactionStatus::failed_transaction);
        break;
      case TransactionControl::none:
        if (in_transaction(state)) wrote = true;
        break;
    }
  }
  const bool after_known_open = after == SqlTransactionStatus::in_transaction ||
                                after == SqlTransactionStatus::failed_transaction ||
                                after == SqlTransactionStatus::uncertain;
  if (!after_known_open && in_transaction(state)) {
    // Ended without a control statement: as a commit after a completed run, as a rollback after a
    // failed one or a lost connection.
    close(after != SqlTransactionStatus::idle || !completed);
  }
  SqlTransactionStatus final_status = after;
  if (after == SqlTransactionStatus::uncertain && in_transaction(state)) final_status = state;
  RunOutcome own = RunOutcome::none;
  if (in_transaction(final_status)) {
    own = RunOutcome::open;
  } else if (undone) {
    own = RunOutcome::rolled_back;
  }
  return {own, earlier, final_status};
}

}  // namespace ondrel::query_history
