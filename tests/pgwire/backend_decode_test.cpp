// Server messages: framing, every message type, and malformed input refused with an error.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "pgwire/backend.hpp"
#include "wire_bytes.hpp"

namespace pgwire {
namespace {

using test::be16;
using test::be32;
using test::cstr;
using test::msg;

TEST(PgwireFraming, SplitsMessagesAndWaitsForMissingBytes) {
  const std::string two = msg('Z', "I") + msg('C', cstr("SELECT 1"));
  auto first = next_frame(two);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->type, 'Z');
  EXPECT_EQ((*first)->body, "I");
  auto second = next_frame(std::string_view(two).substr((*first)->size()));
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->type, 'C');
  for (std::size_t cut = 0; cut < 6; ++cut) {
    auto partial = next_frame(std::string_view(two).substr(0, cut));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(*partial) << cut;
  }
}

TEST(PgwireFraming, RefusesLengthsBelowFourOrOverTheLimit) {
  struct Case {
    std::string bytes;
    std::size_t limit;
    const char* error;
  };
  const Case cases[] = {
      {std::string("Z") + be32(3) + "xxxx", 1 << 20, "message length below 4"},
      {std::string("Z") + be32(-1), 1 << 20, "message length below 4"},
      {std::string("D") + be32(1 << 21), 1 << 20, "message length over the limit"},
  };
  for (const auto& c : cases) {
    auto frame = next_frame(c.bytes, c.limit);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().kind, ErrorKind::protocol);
    EXPECT_EQ(frame.error().text, c.error);
  }
}

// Decoded messages view their bytes, so the bytes of every parsed test message are kept.
Result<BackendMessage> parse(std::string message_bytes) {
  static std::deque<std::string> kept;
  kept.push_back(std::move(message_bytes));
  const std::string& bytes = kept.back();
  auto frame = next_frame(bytes);
  if (!frame) return ondrel::Unexpected(frame.error());
  if (!*frame) return fail(ErrorKind::protocol, "incomplete test message");
  return parse_backend_message(**frame);
}

TEST(PgwireBackend, DecodesEachMessageType) {
  const std::string row_description =
      msg('T', be16(2) + cstr("id") + be32(16384) + be16(1) + be32(23) + be16(4) + be32(-1) + be16(1) + cstr("name") +
                   be32(0) + be16(0) + be32(25) + be16(-1) + be32(-1) + be16(0));
  auto t = parse(row_description);
  ASSERT_TRUE(t);
  const auto& columns = std::get<RowDescription>(*t).columns;
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, "id");
  EXPECT_EQ(columns[0].table_oid, 16384u);
  EXPECT_EQ(columns[0].type_oid, 23u);
  EXPECT_EQ(columns[0].format, Format::binary);
  EXPECT_EQ(columns[1].name, "name");

  auto d = parse(msg('D', be16(3) + be32(2) + "42" + be32(-1) + be32(0)));
  ASSERT_TRUE(d);
  DataRowFields fields(std::get<DataRow>(*d));
  std::optional<std::string_view> f;
  ASSERT_TRUE(fields.next(f));
  EXPECT_EQ(f, std::optional<std::string_view>("42"));
  ASSERT_TRUE(fields.next(f));
  EXPECT_FALSE(f);
  ASSERT_TRUE(fields.next(f));
  EXPECT_EQ(f, std::optional<std::string_view>(""));
  EXPECT_FALSE(fields.next(f));

  static constexpr char error_body[] =
      "SERROR\0VERROR\0C23505\0Mduplicate key\0Ddetail\0Hhint\0P12\0Wwhere\0spublic\0"
      "tusers\0cemail\0dtext\0nusers_email_key\0Ffile.c\0L42\0Rroutine\0";
  auto e = parse(msg('E', std::string(error_body, sizeof error_body)));
  ASSERT_TRUE(e);
  const auto& m = std::get<ErrorResponse>(*e).message;
  EXPECT_EQ(m.sqlstate(), "23505");
  EXPECT_EQ(m.severity(), "ERROR");
  EXPECT_EQ(m.message(), "duplicate key");
  EXPECT_EQ(m.detail(), "detail");
  EXPECT_EQ(m.hint(), "hint");
  EXPECT_EQ(m.position(), "12");
  EXPECT_EQ(m.where(), "where");
  EXPECT_EQ(m.schema(), "public");
  EXPECT_EQ(m.table(), "users");
  EXPECT_EQ(m.column(), "email");
  EXPECT_EQ(m.data_type(), "text");
  EXPECT_EQ(m.constraint(), "users_email_key");
  EXPECT_EQ(m.file(), "file.c");
  EXPECT_EQ(m.line(), "42");
  EXPECT_EQ(m.routine(), "routine");

  auto a = parse(msg('A', be32(77) + cstr("jobs") + cstr("payload")));
  ASSERT_TRUE(a);
  EXPECT_EQ(std::get<Notification>(*a).channel, "jobs");
  EXPECT_EQ(std::get<Notification>(*a).payload, "payload");

  auto k = parse(msg('K', be32(1234) + be32(-5)));
  ASSERT_TRUE(k);
  EXPECT_EQ(std::get<BackendKey>(*k).process_id, 1234);
  EXPECT_EQ(std::get<BackendKey>(*k).secret_key, -5);

  auto p = parse(msg('t', be16(2) + be32(23) + be32(25)));
  ASSERT_TRUE(p);
  EXPECT_EQ(std::get<ParameterDescription>(*p).types, (std::vector<std::uint32_t>{23, 25}));

  auto g = parse(msg('G', std::string(1, '\0') + be16(2) + be16(0) + be16(0)));
  ASSERT_TRUE(g);
  EXPECT_EQ(std::get<CopyResponse>(*g).kind, 'G');
  EXPECT_EQ(std::get<CopyResponse>(*g).column_formats.size(), 2u);

  auto c = parse(msg('C', cstr("INSERT 0 17")));
  ASSERT_TRUE(c);
  EXPECT_EQ(rows_affected(std::get<CommandComplete>(*c).tag), 17u);
  EXPECT_EQ(rows_affected("CREATE TABLE"), std::nullopt);
}

TEST(PgwireBackend, RefusesMalformedMessagesNamingTheReason) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {msg('D', ""), "malformed message of type 'D': no field count"},
      {msg('D', be16(1) + be32(10) + "short"), "malformed message of type 'D': field longer than the message"},
      {msg('D', be16(2) + be32(1) + "x"), "malformed message of type 'D': fewer fields than counted"},
      {msg('D', be16(1) + be32(1) + "xy"), "malformed message of type 'D': bytes after the last field"},
      {msg('D', be16(1) + be32(-2)), "malformed message of type 'D': negative field length"},
      {msg('D', be16(-1)), "malformed message of type 'D': negative field count"},
      {msg('T', ""), "malformed message of type 'T': no column count"},
      {msg('T', be16(-1)), "malformed message of type 'T': negative column count"},
      {msg('T', be16(30000) + cstr("a")), "malformed message of type 'T': column count exceeds body"},
      {msg('T', be16(1) + cstr("a_long_column_name_") + be32(0)), "malformed message of type 'T': truncated column"},
      {msg('T', be16(1) + cstr("a") + be32(0) + be16(0) + be32(23) + be16(4) + be32(-1) + be16(7)),
       "malformed message of type 'T': unknown column format"},
      {msg('T', be16(0) + "x"), "malformed message of type 'T': bytes after the last column"},
      {msg('E', ""), "malformed message of type 'E': field list without its terminator"},
      {msg('E', "Mno terminator"), "malformed message of type 'E': field value without its NUL"},
      {msg('N', std::string("Mhi\0\0x", 6)), "malformed message of type 'N': bytes after the field list"},
      {msg('Z', "X"), "malformed message of type 'Z': unknown transaction status"},
      {msg('Z', ""), "malformed message of type 'Z': status is not one byte"},
      {msg('K', be32(1)), "malformed message of type 'K': truncated key"},
      {msg('K', be32(1) + be32(2) + "x"), "malformed message of type 'K': bytes after the key"},
      {msg('S', cstr("name") + "value"), "malformed message of type 'S': name or value without its NUL"},
      {msg('S', cstr("name") + cstr("value") + "x"), "malformed message of type 'S': bytes after the value"},
      {msg('C', "SELECT"), "malformed message of type 'C': tag without its NUL"},
      {msg('C', cstr("SELECT 1") + "x"), "malformed message of type 'C': bytes after the tag"},
      {msg('A', be32(7) + cstr("chan")), "malformed message of type 'A': truncated notification"},
      {msg('A', be32(7) + cstr("chan") + cstr("p") + "x"), "malformed message of type 'A': bytes after the payload"},
      {msg('R', ""), "malformed message of type 'R': no authentication code"},
      {msg('R', be32(5) + "ab"), "malformed message of type 'R': MD5 salt is not 4 bytes"},
      {msg('R', be32(0) + "x"), "malformed message of type 'R': data after an authentication code that has none"},
      {msg('t', ""), "malformed message of type 't': no type count"},
      {msg('t', be16(-1)), "malformed message of type 't': negative type count"},
      {msg('t', be16(2) + be32(23)), "malformed message of type 't': types do not match their count"},
      {msg('G', std::string(1, '\0')), "malformed message of type 'G': truncated copy header"},
      {msg('G', std::string(1, '\2') + be16(0)), "malformed message of type 'G': unknown copy format"},
      {msg('H', std::string(1, '\0') + be16(-1)), "malformed message of type 'H': negative column count"},
      {msg('G', std::string(1, '\0') + be16(3) + be16(0)),
       "malformed message of type 'G': column formats do not match their count"},
      {msg('G', std::string(1, '\0') + be16(1) + be16(2)), "malformed message of type 'G': unknown column format"},
      {msg('v', be32(0)), "malformed message of type 'v': truncated header"},
      {msg('v', be32(0) + be32(-1)), "malformed message of type 'v': negative option count"},
      {msg('v', be32(0) + be32(5) + "ab"), "malformed message of type 'v': option count exceeds body"},
      {msg('v', be32(0) + be32(2) + cstr("a") + "b"), "malformed message of type 'v': option without its NUL"},
      {msg('v', be32(0) + be32(1) + cstr("a") + "b"), "malformed message of type 'v': bytes after the options"},
      {msg('1', "x"), "malformed message of type '1': body on a message that has none"},
      {msg('?', ""), "unknown message type"},
  };
  for (const auto& c : cases) {
    auto message = parse(c.bytes);
    ASSERT_FALSE(message) << c.error;
    EXPECT_EQ(message.error().kind, ErrorKind::protocol);
    EXPECT_EQ(message.error().text, c.error);
  }
}

}  // namespace
}  // namespace pgwire
