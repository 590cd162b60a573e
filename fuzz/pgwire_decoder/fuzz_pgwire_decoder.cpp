// Feeds arbitrary bytes to the server-message decoder as a stream of messages: every message is
// parsed, pushed through the start-up machine and the request tracker, and its values decoded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pgwire/backend.hpp"
#include "pgwire/exchange.hpp"
#include "pgwire/startup.hpp"
#include "pgwire/types.hpp"
#include "pgwire/value.hpp"

namespace {

void decode_fields(const pgwire::DataRow& row, std::uint32_t type, pgwire::Format format) {
  pgwire::DataRowFields fields(row);
  std::optional<std::string_view> field;
  while (fields.next(field)) {
    if (field) (void)pgwire::decode_value(type, format, *field);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks a type for value decoding, the second how the messages are consumed.
  static constexpr std::uint32_t types[] = {
      pgwire::oid::boolean, pgwire::oid::int2,   pgwire::oid::int4,        pgwire::oid::int8,
      pgwire::oid::float4,  pgwire::oid::float8, pgwire::oid::numeric,     pgwire::oid::bytea,
      pgwire::oid::date,    pgwire::oid::time,   pgwire::oid::timetz,      pgwire::oid::timestamp,
      pgwire::oid::timestamptz, pgwire::oid::interval, pgwire::oid::uuid, pgwire::oid::jsonb,
      pgwire::oid::inet,    pgwire::oid::cidr,   pgwire::oid::bit,         pgwire::oid::money,
      1007,                 1009,                1231,                     1115,
      pgwire::oid::text,    3807,                1041,                     1563};
  const auto type = types[data[0] % (sizeof types / sizeof types[0])];
  const auto format = (data[0] & 0x80) != 0 ? pgwire::Format::binary : pgwire::Format::text;
  const auto mode = data[1] % 4;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  pgwire::StartupMachine startup(pgwire::StartupOptions{.user = "u", .database = "d", .password = std::string("pw"), .scram_nonce = "abcdefgh"});
  (void)startup.start();
  pgwire::ResultCollector collector(mode == 1 ? pgwire::RequestKind::extended_query
                                               : mode == 2 ? pgwire::RequestKind::describe_statement
                                                           : pgwire::RequestKind::simple_query);
  (void)pgwire::decode_value(type, format, rest);
  while (!rest.empty()) {
    auto frame = pgwire::next_frame(rest, 1 << 20);
    if (!frame || !*frame) break;
    const auto f = **frame;
    rest.remove_prefix(f.size());
    if (mode == 3) {
      if (!startup.on_frame(f)) break;
      continue;
    }
    auto message = pgwire::parse_backend_message(f);
    if (!message) continue;
    if (const auto* row = std::get_if<pgwire::DataRow>(&*message)) decode_fields(*row, type, format);
    if (pgwire::is_asynchronous(*message)) continue;
    if (!collector.on_message(*message)) break;
    if (collector.done()) {
      auto result = collector.take();
      if (result) {
        for (const auto& s : result->statements) {
          for (std::size_t r = 0; r < s.rows.size(); ++r) {
            for (std::size_t c = 0; c < s.columns.size(); ++c) (void)s.value(r, c);
          }
        }
      }
      break;
    }
  }
  return 0;
}
