// Turns 1,000,000 mixed result rows into SQL run batch messages, once in the event form and once
// in the compact channel form, and prints rows/s and bytes/s of message text produced.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/result_values/row_display_budget.hpp"
#include "core/sql_run/result_batcher.hpp"
#include "core/sql_run/run_messages.hpp"

namespace {

using namespace ondrel::sql_run;
using ondrel::result_values::kOverDisplayLimitReason;
using ondrel::result_values::kSqlValueDisplayLimit;
using ondrel::result_values::over_value_limit;

constexpr std::size_t kRows = 1'000'000;

// Six columns: integer, short text with escapes, nullable decimal, boolean, JSON, and a text that
// is now and then large enough to meet the value cap or the row budget.
SqlRow make_row(std::size_t i) {
  SqlRow row;
  row.reserve(6);
  row.push_back(SqlValue::number(std::to_string(i)));
  row.push_back(SqlValue::text("customer \"" + std::to_string(i % 977) + "\"\tnote"));
  row.push_back(i % 7 == 0 ? SqlValue::null() : SqlValue::number(std::to_string(i % 10'000) + ".25"));
  row.push_back(SqlValue::boolean(i % 2 == 0));
  row.push_back(SqlValue::json("{\"id\":" + std::to_string(i) + ",\"tags\":[\"a\",\"b\"]}"));
  const std::size_t length = i % 10'000 == 0 ? 300'000 : i % 1000 == 0 ? 20'000 : 24;
  // As an executor does: a value over the cap is withheld before it is copied.
  row.push_back(over_value_limit(length, kSqlValueDisplayLimit) ? SqlValue::unavailable(std::string(kOverDisplayLimitReason))
                                                                : SqlValue::text(std::string(length, 'x')));
  return row;
}

struct Figures {
  std::size_t batches = 0;
  std::uint64_t bytes = 0;
  double seconds = 0;
};

Figures run(bool compact) {
  ResultBatcher batcher("0b7e6f1c-2d4a-4c1b-9f10-7a3e5d2c1b00", "generation-1", 1000);
  std::vector<SqlColumnMetadata> columns = {{"id", "int8", 20, false},   {"name", "text", 25, true},
                                            {"amount", "numeric", 1700, true}, {"active", "bool", 16, true},
                                            {"doc", "jsonb", 3802, true},   {"notes", "text", 25, true}};
  batcher.begin_result_set("stmt-1", 1, 0, 42, columns);
  Figures figures;
  const auto send = [&](SqlQueryBatch batch) {
    const SqlQueryEvent event = SqlQueryEvent::batch(std::move(batch));
    auto text = compact ? sql_run_message_text(event) : event_payload_text(event);
    if (!text) std::abort();
    figures.bytes += text->size();
    ++figures.batches;
  };
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kRows; ++i) {
    if (auto batch = batcher.add_row(make_row(i))) send(std::move(*batch));
  }
  if (auto rest = batcher.flush()) send(std::move(*rest));
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

void print(const char* name, const Figures& f) {
  std::printf("%-28s %zu rows in %zu batches, %.2f s: %.0f rows/s, %.1f MB/s (%.1f MB of message text)\n", name, kRows,
              f.batches, f.seconds, static_cast<double>(kRows) / f.seconds,
              static_cast<double>(f.bytes) / 1e6 / f.seconds, static_cast<double>(f.bytes) / 1e6);
}

}  // namespace

int main() {
  print("event payloads (SqlValue)", run(false));
  print("channel messages (compact)", run(true));
  return 0;
}
