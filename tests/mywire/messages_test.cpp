// Decoding the server's messages: every field, and a reason of its own for each thing that does
// not fit.

#include <gtest/gtest.h>

#include "mywire/messages.hpp"
#include "mywire/protocol.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

constexpr std::uint32_t tracked = capability::protocol_41 | capability::session_track | capability::deprecate_eof;

TEST(Messages, OkPacketCarriesCountsFlagsWarningsInfoAndSessionState) {
  const std::string payload = ok_payload(300, 70000, server_status::in_transaction | server_status::session_state_changed, 2) +
                              lenstr("Rows matched: 3") + lenstr(bytes({0x01, 0x02}) + "xy");
  auto ok = parse_ok(payload, tracked);
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->affected_rows, 300u);
  EXPECT_EQ(ok->last_insert_id, 70000u);
  EXPECT_TRUE(ok->in_transaction());
  EXPECT_FALSE(ok->autocommit());
  EXPECT_EQ(ok->warnings, 2);
  EXPECT_EQ(ok->info, "Rows matched: 3");
  EXPECT_EQ(ok->session_state, bytes({0x01, 0x02}) + "xy");

  // Without session tracking the info is the rest of the packet.
  auto plain = parse_ok(ok_payload(1, 0, server_status::autocommit, 0) + "info text", capability::protocol_41);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->info, "info text");
  EXPECT_TRUE(plain->autocommit());
}

TEST(Messages, ErrAndEofPackets) {
  auto err = parse_err(err_payload(1045, "28000", "Access denied for user"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->code, 1045);
  EXPECT_EQ(err->sqlstate, "28000");
  EXPECT_EQ(err->message, "Access denied for user");
  // Before the login a server may send an error without the SQL state.
  auto early = parse_err(bytes({0xFF}) + le(1040, 2) + "Too many connections");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->sqlstate, "");
  EXPECT_EQ(early->message, "Too many connections");

  auto eof = parse_eof(bytes({0xFE}) + le(3, 2) + le(server_status::more_results, 2));
  ASSERT_TRUE(eof);
  EXPECT_EQ(eof->warnings, 3);
  EXPECT_TRUE(eof->more_results());
}

TEST(Messages, EachMalformedMessageSaysWhatDidNotFit) {
  struct Case {
    const char* name;
    Result<int> (*parse)(const std::string&);
    std::string payload;
    std::string error;
  };
  auto ok = [](const std::string& p) -> Result<int> {
    ONDREL_RETURN_IF_ERROR(parse_ok(p, tracked));
    return 0;
  };
  auto err = [](const std::string& p) -> Result<int> {
    ONDREL_RETURN_IF_ERROR(parse_err(p));
    return 0;
  };
  auto column = [](const std::string& p) -> Result<int> {
    ONDREL_RETURN_IF_ERROR(parse_column(p));
    return 0;
  };
  auto count = [](const std::string& p) -> Result<int> {
    ONDREL_RETURN_IF_ERROR(parse_column_count(p));
    return 0;
  };
  auto greeting = [](const std::string& p) -> Result<int> {
    ONDREL_RETURN_IF_ERROR(parse_greeting(p));
    return 0;
  };
  const std::string full_column = column_payload("c", 3);
  const Case cases[] = {
      {"ok without flags", ok, bytes({0x00, 0x01, 0x00}), "malformed OK packet: it ends inside the status flags"},
      {"ok with a wrong header", ok, bytes({0x05, 0, 0, 0, 0, 0, 0}), "malformed OK packet: it has the header 5, not 0x00 or 0xFE"},
      {"ok with a reserved length prefix", ok, bytes({0x00, 0xFF}), "malformed OK packet: it has an invalid length prefix in the affected-row count"},
      {"ok with a cut info text", ok, ok_payload(0, 0, 0, 0) + bytes({0x05}) + "ab", "malformed OK packet: it ends inside the info text"},
      {"err without number", err, bytes({0xFF, 0x01}), "malformed ERR packet: it ends inside the error number"},
      {"err with a cut SQL state", err, bytes({0xFF, 0x01, 0x00}) + "#28", "malformed ERR packet: it ends inside the SQL state"},
      {"column cut in a name", column, lenstr("def") + lenstr("db") + bytes({0x09}) + "t", "malformed column definition: it ends inside the table alias"},
      {"column cut in fixed fields", column, full_column.substr(0, full_column.size() - 6), "malformed column definition: it ends inside the column type"},
      {"column with short fixed fields", column, lenstr("def") + lenstr("") + lenstr("") + lenstr("") + lenstr("c") + lenstr("c") + lenenc(4) + le(0, 12),
       "malformed column definition: it has fixed fields of 4 bytes, fewer than 12"},
      {"no columns", count, bytes({0x00}), "malformed result set header: it announces no columns"},
      {"absurd column count", count, bytes({0xFD}) + le(100000, 3), "malformed result set header: it announces 100000 columns"},
      {"column count and more", count, bytes({0x02, 0x00}), "malformed result set header: it has bytes after the column count"},
      {"greeting without version end", greeting, bytes({10}) + "10.11", "malformed server greeting: it ends before the NUL that closes the server version"},
      {"greeting cut in scramble", greeting, bytes({10}) + cstr("8.0") + le(1, 4) + "abc", "malformed server greeting: it ends inside the first part of the scramble"},
      {"greeting of protocol 9", greeting, bytes({9}) + cstr("3.23"), "the server speaks protocol version 9, not 10"},
  };
  for (const auto& c : cases) {
    auto result = c.parse(c.payload);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, ErrorKind::protocol) << c.name;
    EXPECT_EQ(result.error().text, c.error) << c.name;
  }
}

TEST(Messages, ColumnDefinitionFields) {
  auto c = parse_column(column_payload("price", static_cast<std::uint8_t>(ColumnType::newdecimal), 63,
                                       column_flag::not_null | column_flag::unsigned_, 2));
  ASSERT_TRUE(c) << c.error().text;
  EXPECT_EQ(c->name, "price");
  EXPECT_EQ(c->schema, "db");
  EXPECT_EQ(c->type, ColumnType::newdecimal);
  EXPECT_TRUE(c->is_binary());
  EXPECT_TRUE(c->is_unsigned());
  EXPECT_TRUE(c->not_null());
  EXPECT_EQ(c->decimals, 2);
}

// A greeting as the protocol describes it: version, id, scramble part 1, filler, capabilities,
// charset, status, upper capabilities, scramble length, 10 reserved bytes, scramble part 2, plugin.
std::string greeting_payload(std::string_view version, std::uint32_t caps, std::string_view plugin) {
  return bytes({10}) + cstr(version) + le(77, 4) + "abcdefgh" + bytes({0}) + le(caps & 0xFFFF, 2) + bytes({45}) +
         le(server_status::autocommit, 2) + le(caps >> 16, 2) + bytes({21}) + std::string(10, '\0') + "ijklmnopqrst" +
         bytes({0}) + cstr(plugin);
}

TEST(Messages, GreetingOfMySqlAndMariaDb) {
  const std::uint32_t mysql_caps = capability::mysql | capability::protocol_41 | capability::secure_connection |
                                   capability::plugin_auth | capability::ssl;
  auto mysql = parse_greeting(greeting_payload("8.0.36", mysql_caps, "caching_sha2_password"));
  ASSERT_TRUE(mysql) << mysql.error().text;
  EXPECT_EQ(mysql->server_version, "8.0.36");
  EXPECT_EQ(mysql->connection_id, 77u);
  EXPECT_EQ(mysql->nonce, "abcdefghijklmnopqrst");
  EXPECT_EQ(mysql->auth_plugin, "caching_sha2_password");
  EXPECT_FALSE(mysql->mariadb);
  EXPECT_EQ(mysql->capabilities, mysql_caps);

  auto maria = parse_greeting(greeting_payload("5.5.5-10.11.6-MariaDB", mysql_caps & ~capability::mysql, "mysql_native_password"));
  ASSERT_TRUE(maria);
  EXPECT_TRUE(maria->mariadb);

  auto refused = parse_greeting(err_payload(1129, "HY000", "Host is blocked"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::server);
  EXPECT_EQ(refused.error().server_code(), 1129);

  auto old = parse_greeting(greeting_payload("4.0", capability::secure_connection | capability::plugin_auth, "x"));
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().text, "the server does not speak protocol 4.1, which this client needs");
}

TEST(Messages, LoginMessageLayout) {
  LoginMessage login{.capabilities = capability::protocol_41 | capability::secure_connection | capability::plugin_auth |
                                     capability::plugin_auth_lenenc_data | capability::connect_with_db |
                                     capability::connect_attrs,
                     .max_packet = 1u << 24,
                     .user = "ann",
                     .auth_response = "0123456789",
                     .database = "shop",
                     .auth_plugin = "mysql_native_password",
                     .attributes = {{"_client_name", "ondrel"}}};
  const std::string expected = le(login.capabilities, 4) + le(1u << 24, 4) + bytes({45}) + std::string(23, '\0') +
                               cstr("ann") + lenstr("0123456789") + cstr("shop") + cstr("mysql_native_password") +
                               lenstr(lenstr("_client_name") + lenstr("ondrel"));
  EXPECT_EQ(encode_login(login), expected);
  EXPECT_EQ(encode_ssl_request(capability::ssl, 1024), le(capability::ssl, 4) + le(1024, 4) + bytes({45}) + std::string(23, '\0'));
}

}  // namespace
}  // namespace mywire::test
