// The request tracker: answers of each request kind collected, and out-of-place messages refused.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "pgwire/exchange.hpp"
#include "wire_bytes.hpp"

namespace pgwire {
namespace {

using test::be16;
using test::be32;
using test::cstr;
using test::msg;

std::string row_description(std::initializer_list<std::pair<const char*, std::int32_t>> columns) {
  std::string body = be16(static_cast<std::int16_t>(columns.size()));
  for (const auto& [name, type] : columns) body += cstr(name) + be32(0) + be16(0) + be32(type) + be16(-1) + be32(-1) + be16(0);
  return msg('T', body);
}
std::string data_row(std::initializer_list<const char*> values) {
  std::string body = be16(static_cast<std::int16_t>(values.size()));
  for (const char* v : values) body += v == nullptr ? be32(-1) : be32(static_cast<std::int32_t>(std::strlen(v))) + v;
  return msg('D', body);
}
std::string complete(const char* tag) { return msg('C', cstr(tag)); }
std::string ready(char status = 'I') { return msg('Z', std::string(1, status)); }
std::string error(const char* code, const char* text) {
  return msg('E', std::string("SERROR") + '\0' + "C" + code + '\0' + "M" + text + '\0' + '\0');
}

// Feeds every message of `bytes` that belongs to the request to `machine` (an Exchange or a
// ResultCollector); the last event or the first failure is returned. Decoded messages view their
// bytes, so the bytes are kept.
template <class Machine>
Result<Event> feed(Machine& machine, std::string bytes) {
  static std::deque<std::string> kept;
  kept.push_back(std::move(bytes));
  std::string_view rest = kept.back();
  Result<Event> last = fail(ErrorKind::usage, "no message");
  while (!rest.empty()) {
    auto frame = next_frame(rest);
    if (!frame || !*frame) return fail(ErrorKind::protocol, "bad test bytes");
    rest.remove_prefix((*frame)->size());
    auto message = parse_backend_message(**frame);
    if (!message) return ondrel::Unexpected(message.error());
    if (is_asynchronous(*message)) continue;
    last = machine.on_message(*message);
    if (!last) return last;
  }
  return last;
}

Result<ResultCollector*> run(ResultCollector& collector, const std::string& bytes) {
  auto last = feed(collector, bytes);
  if (!last) return ondrel::Unexpected(std::move(last).error());
  return &collector;
}

TEST(PgwireExchange, SimpleQueryWithSeveralStatements) {
  ResultCollector c(RequestKind::simple_query);
  const std::string bytes = row_description({{"n", 23}, {"s", 25}}) + data_row({"1", "one"}) + data_row({"2", nullptr}) +
                            complete("SELECT 2") + msg('N', std::string("SNOTICE\0Mhi\0\0", 13)) +
                            complete("CREATE TABLE") + msg('I', "") + ready('T');
  ASSERT_TRUE(run(c, bytes));
  ASSERT_TRUE(c.done());
  auto result = c.take();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->statements.size(), 3u);
  const auto& first = result->statements[0];
  EXPECT_EQ(first.command_tag, "SELECT 2");
  ASSERT_EQ(first.rows.size(), 2u);
  EXPECT_EQ(first.rows.cell(0, 1), std::optional<std::string_view>("one"));
  EXPECT_EQ(first.rows.cell(1, 1), std::nullopt);
  EXPECT_EQ(std::get<std::int64_t>(first.value(1, 0)->v), 2);
  EXPECT_EQ(result->statements[1].command_tag, "CREATE TABLE");
  EXPECT_TRUE(result->statements[2].empty_query);
  EXPECT_EQ(result->transaction_status, 'T');
}

TEST(PgwireExchange, ServerErrorIsTheResultOnceTheRequestEnds) {
  ResultCollector c(RequestKind::extended_query);
  ASSERT_TRUE(run(c, msg('1', "") + error("42P01", "relation \"nope\" does not exist") + ready()));
  ASSERT_TRUE(c.done());
  auto result = c.take();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::server);
  EXPECT_EQ(result.error().sqlstate(), "42P01");
}

TEST(PgwireExchange, DescribeGivesParameterAndColumnTypes) {
  ResultCollector c(RequestKind::describe_statement);
  ASSERT_TRUE(run(c, msg('1', "") + msg('t', be16(2) + be32(23) + be32(25)) + row_description({{"x", 1700}}) + ready()));
  auto result = c.take();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->parameter_types, (std::vector<std::uint32_t>{23, 25}));
  ASSERT_EQ(result->statements.size(), 1u);
  EXPECT_EQ(result->statements[0].columns[0].type_oid, 1700u);
}

// What a driver needs once a request is answered is kept by the exchange as the messages pass.
TEST(PgwireExchange, KeepsStatusTagAndFirstErrorOfAnAnsweredRequest) {
  Exchange exchange(RequestKind::simple_query);
  ASSERT_TRUE(feed(exchange, complete("INSERT 0 3") + error("23505", "duplicate key") +
                                 error("XX000", "a later error is not the request's") + ready('E')));
  ASSERT_TRUE(exchange.done());
  EXPECT_EQ(exchange.transaction_status(), 'E');
  EXPECT_EQ(exchange.command_tag(), "INSERT 0 3");
  auto outcome = exchange.take_outcome();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ErrorKind::server);
  EXPECT_EQ(outcome.error().sqlstate(), "23505");
  EXPECT_EQ(outcome.error().text, "duplicate key");
  EXPECT_TRUE(exchange.take_outcome()) << "the error is handed over once";
}

// During COPY FROM STDIN only our side talks; once our CopyDone is out the statement ends as usual.
TEST(PgwireExchange, CopyInEndsWhenOurSideIsDone) {
  const std::string copy_in = msg('G', std::string(1, '\0') + be16(0));
  Exchange early(RequestKind::simple_query);
  auto started = feed(early, copy_in);
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, Event::copy_in);
  EXPECT_TRUE(early.in_copy_in());
  auto refused = feed(early, complete("COPY 2"));
  ASSERT_FALSE(refused) << "the server cannot end the copy before we do";
  EXPECT_EQ(refused.error().text, "unexpected message during COPY FROM STDIN from the server");

  Exchange ended(RequestKind::simple_query);
  ASSERT_TRUE(feed(ended, copy_in));
  ended.end_copy_in();
  ASSERT_TRUE(feed(ended, complete("COPY 2") + ready()));
  EXPECT_TRUE(ended.done());
  EXPECT_EQ(ended.command_tag(), "COPY 2");
  EXPECT_TRUE(ended.take_outcome());
}

TEST(PgwireExchange, RefusesMessagesOutOfPlace) {
  struct Case {
    const char* what;
    RequestKind kind;
    std::string bytes;
  };
  const Case cases[] = {
      {"row without description", RequestKind::simple_query, data_row({"1"})},
      {"row with the wrong field count", RequestKind::simple_query, row_description({{"a", 23}}) + data_row({"1", "2"})},
      {"ParseComplete in a simple query", RequestKind::simple_query, msg('1', "")},
      {"rows in a description", RequestKind::describe_statement, row_description({{"a", 23}}) + data_row({"1"})},
      {"authentication mid-request", RequestKind::simple_query, msg('R', be32(0))},
      {"message after the request ended", RequestKind::simple_query, ready() + complete("SELECT 0")},
      {"ReadyForQuery inside COPY OUT", RequestKind::simple_query,
       msg('H', std::string(1, '\0') + be16(0)) + ready()},
      {"CopyBoth", RequestKind::simple_query, msg('W', std::string(1, '\0') + be16(0))},
  };
  for (const auto& c : cases) {
    ResultCollector collector(c.kind);
    auto result = run(collector, c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind, ErrorKind::protocol) << c.what;
  }
}

}  // namespace
}  // namespace pgwire
