// Every client message against golden bytes written from the protocol's layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "pgwire/frontend.hpp"
#include "pgwire/startup.hpp"
#include "pgwire/value.hpp"

namespace pgwire {
namespace {

const char* golden_path() { return PGWIRE_FIXTURES_DIR "/frontend_messages.hex"; }

std::string to_hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::map<std::string, std::string> encoded_messages() {
  std::map<std::string, std::string> out;
  auto put = [&](const std::string& name, const std::function<void(std::string&)>& encode) {
    std::string bytes;
    encode(bytes);
    out[name] = to_hex(bytes);
  };
  put("startup", [](std::string& b) {
    ASSERT_TRUE(encode_startup(b, {{"user", "alice"}, {"database", "shop"}, {"application_name", "Ondrel"},
                                   {"client_encoding", "UTF8"}}));
  });
  put("ssl_request", [](std::string& b) { encode_ssl_request(b); });
  put("cancel_request", [](std::string& b) { encode_cancel_request(b, 4242, static_cast<std::int32_t>(0xdeadbeef)); });
  put("password", [](std::string& b) { ASSERT_TRUE(encode_password(b, "md598a0412b9c31436fc53776e863350083")); });
  put("sasl_initial", [](std::string& b) { ASSERT_TRUE(encode_sasl_initial(b, "SCRAM-SHA-256", "n,,n=,r=abc")); });
  put("sasl_response", [](std::string& b) { encode_sasl_response(b, "c=biws,r=abcdef,p=cHJvb2Y="); });
  put("query", [](std::string& b) { ASSERT_TRUE(encode_query(b, "select 1")); });
  put("parse", [](std::string& b) {
    const std::uint32_t types[] = {23, 0};
    ASSERT_TRUE(encode_parse(b, "s1", "select $1::int, $2", types));
  });
  put("bind", [](std::string& b) {
    const ParamValue params[] = {param_int4(7), param_null()};
    const Format formats[] = {Format::binary};
    ASSERT_TRUE(encode_bind(b, "", "s1", params, formats));
  });
  put("describe_portal", [](std::string& b) { ASSERT_TRUE(encode_describe(b, 'P', "")); });
  put("describe_statement", [](std::string& b) { ASSERT_TRUE(encode_describe(b, 'S', "s1")); });
  put("execute", [](std::string& b) { ASSERT_TRUE(encode_execute(b, "", 0)); });
  put("close", [](std::string& b) { ASSERT_TRUE(encode_close(b, 'S', "s1")); });
  put("sync", [](std::string& b) { encode_sync(b); });
  put("flush", [](std::string& b) { encode_flush(b); });
  put("copy_data", [](std::string& b) { encode_copy_data(b, "1\tone\n"); });
  put("copy_done", [](std::string& b) { encode_copy_done(b); });
  put("copy_fail", [](std::string& b) { ASSERT_TRUE(encode_copy_fail(b, "stopped")); });
  put("terminate", [](std::string& b) { encode_terminate(b); });
  return out;
}

TEST(PgwireFrontend, EveryMessageMatchesItsGoldenBytes) {
  const auto encoded = encoded_messages();
  if (std::getenv("PGWIRE_REGENERATE_GOLDEN") != nullptr) {
    std::ofstream file(golden_path());
    file << "# Client messages as the protocol lays them out, written independently of the encoder.\n"
            "# Regenerate after a deliberate change: PGWIRE_REGENERATE_GOLDEN=1 ctest -R ondrel_pgwire_tests\n";
    for (const auto& [name, hex] : encoded) file << name << ' ' << hex << '\n';
    GTEST_SKIP() << "golden file rewritten";
  }
  std::ifstream file(golden_path());
  ASSERT_TRUE(file) << golden_path();
  std::map<std::string, std::string> golden;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name, hex;
    in >> name >> hex;
    golden[name] = hex;
  }
  ASSERT_EQ(golden.size(), encoded.size());
  for (const auto& [name, hex] : encoded) EXPECT_EQ(hex, golden[name]) << name;
}

TEST(PgwireFrontend, RefusesTextsWithNulBytes) {
  const std::string with_nul("select 1\0; drop table x", 24);
  struct Case {
    const char* what;
    std::function<Result<void>(std::string&)> encode;
  };
  const Case cases[] = {
      {"query", [&](std::string& b) { return encode_query(b, with_nul); }},
      {"parse", [&](std::string& b) { return encode_parse(b, "", with_nul, {}); }},
      {"password", [&](std::string& b) { return encode_password(b, with_nul); }},
      {"startup", [&](std::string& b) { return encode_startup(b, {{"user", with_nul}}); }},
      {"portal", [&](std::string& b) { return encode_execute(b, with_nul, 0); }},
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    const auto result = c.encode(out);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind, ErrorKind::usage) << c.what;
    EXPECT_EQ(out, "kept") << c.what;
  }
}

}  // namespace
}  // namespace pgwire
