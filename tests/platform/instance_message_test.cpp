// The bytes a second start sends to the running instance: framing, limits and partial input.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/instance_message.hpp"

namespace ondrel::platform {
namespace {

std::string u32(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

TEST(InstanceMessage, EncodesAndDecodesEveryPrefixAsIncomplete) {
  const InstanceMessage message{{"/usr/bin/ondrel", "", "a b.sql", std::string("nul\0byte", 8), "\xC3\xA9"},
                                "/home/user/work"};
  auto bytes = encode_instance_message(message);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->substr(0, 12), "ONDI" + u32(1) + u32(5));
  for (std::size_t length = 0; length < bytes->size(); ++length) {
    auto partial = decode_instance_message(std::string_view(*bytes).substr(0, length));
    ASSERT_TRUE(partial) << length << ": " << partial.error();
    EXPECT_FALSE(partial->has_value()) << length;
  }
  auto whole = decode_instance_message(*bytes);
  ASSERT_TRUE(whole && whole->has_value());
  EXPECT_EQ(**whole, message);

  auto empty = encode_instance_message({});
  ASSERT_TRUE(empty);
  auto decoded_empty = decode_instance_message(*empty);
  ASSERT_TRUE(decoded_empty && decoded_empty->has_value());
  EXPECT_EQ(**decoded_empty, InstanceMessage{});
}

TEST(InstanceMessage, RejectsMalformedAndOversizedInput) {
  const std::string header = "ONDI" + u32(1);
  struct Case {
    std::string bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"X", "not an instance message"},
      {"ONDX" + u32(1), "not an instance message"},
      {"ONDI" + u32(2) + u32(0) + u32(0), "unknown instance message version"},
      {header + u32(4097), "too many arguments"},
      {header + u32(1) + u32(0xFFFFFFFF), "field too long"},
      {header + u32(0) + u32(instance_message_max_bytes + 1), "field too long"},
      {header + u32(0) + u32(0) + "x", "bytes after the instance message"},
      {std::string(instance_message_max_bytes + 1, 'O'), "message too long"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_instance_message(c.bytes);
    ASSERT_FALSE(decoded) << c.error;
    EXPECT_EQ(decoded.error(), c.error);
  }

  InstanceMessage too_many;
  too_many.args.assign(instance_message_max_args + 1, "x");
  EXPECT_FALSE(encode_instance_message(too_many));
  InstanceMessage too_long{{std::string(instance_message_max_bytes, 'x')}, "/"};
  EXPECT_FALSE(encode_instance_message(too_long));
}

TEST(InstanceMessage, FitKeepsTheLeadingArgumentsThatFitAndCountsTheRest) {
  struct Case {
    const char* name;
    InstanceMessage message;
    std::size_t kept;
    bool working_dir_kept;
  };
  const std::string big(120 * 1024, 'a');  // the longest a single argument can be on Linux is 128 KiB
  const std::vector<Case> cases = {
      {"within the limits", {{"ondrel", "a.sql"}, "/w"}, 2, true},
      {"more arguments than the count allows", {std::vector<std::string>(5000, "x"), "/w"}, instance_message_max_args,
       true},
      // Eight of these with their frame fit in 1 MiB, the ninth does not.
      {"more bytes than the message allows", {std::vector<std::string>(10, big), "/w"}, 8, true},
      {"a later short argument is not taken past a long one", {{"ondrel", std::string(instance_message_max_bytes, 'b'), "c"}, "/w"},
       1, true},
      {"a working folder that cannot fit", {{"ondrel"}, std::string(instance_message_max_bytes, 'd')}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t left_out = 99;
    const auto fitted = fit_instance_message(c.message, left_out);
    ASSERT_EQ(fitted.args.size(), c.kept);
    EXPECT_EQ(left_out, c.message.args.size() - c.kept);
    EXPECT_TRUE(std::equal(fitted.args.begin(), fitted.args.end(), c.message.args.begin()));
    EXPECT_EQ(fitted.working_dir, c.working_dir_kept ? c.message.working_dir : std::string());
    // What was kept can always be sent.
    auto bytes = encode_instance_message(fitted);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_LE(bytes->size(), instance_message_max_bytes);
  }
}

}  // namespace
}  // namespace ondrel::platform
