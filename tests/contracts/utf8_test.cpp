#include <gtest/gtest.h>

#include <string>

#include "contracts/utf8.hpp"

namespace ondrel::utf8 {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9", true},
      {"\xe2\x82\xac", true},               // U+20AC
      {"\xf0\x9f\x98\x80", true},           // U+1F600
      {"\xf4\x8f\xbf\xbf", true},           // U+10FFFF
      {std::string("nul\0inside", 10), true},
      {"\xc3", false},                      // truncated
      {"\xe2\x82", false},                  // truncated
      {"\xc0\xaf", false},                  // overlong "/"
      {"\xe0\x80\xaf", false},              // overlong
      {"\xed\xa0\x80", false},              // surrogate U+D800
      {"\xf4\x90\x80\x80", false},          // above U+10FFFF
      {"\x80", false},                      // lone continuation
      {"\xff", false},
      {"ok\xc3\x28", false},                // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace ondrel::utf8
