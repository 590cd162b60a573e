#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"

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

TEST(Utf8, CountsAndCutsScalarValuesNeverInsideASequence) {
  const struct {
    std::string bytes;
    std::size_t count;
    std::size_t keep;
    std::string prefix;
  } cases[] = {
      {"abc", 3, 2, "ab"},
      {"\xc3\xa9t\xc3\xa9", 3, 1, "\xc3\xa9"},
      {"\xf0\x9f\x98\x80\xe2\x82\xac", 2, 1, "\xf0\x9f\x98\x80"},
      {"a\xe2\x82", 3, 2, "a\xe2"},  // each malformed byte counts on its own
      {"\xff\xfe", 2, 5, "\xff\xfe"},
      {"", 0, 3, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_scalars(c.bytes), c.count) << testing::PrintToString(c.bytes);
    EXPECT_EQ(first_scalars(c.bytes, c.keep), c.prefix) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    std::string bytes;
    std::string trimmed;
  } cases[] = {
      {" \t\n\v\f\rx\r\n", "x"},
      {"\xc2\x85\xc2\xa0x\xe1\x9a\x80", "x"},                     // U+0085, U+00A0, U+1680
      {"\xe2\x80\x80\xe2\x80\x8ax\xe2\x80\xa8\xe2\x80\xa9", "x"},  // U+2000, U+200A, U+2028, U+2029
      {"\xe2\x80\xafx\xe2\x81\x9f\xe3\x80\x80", "x"},             // U+202F, U+205F, U+3000
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},      // U+200B is not white space
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},                              // nor is U+FEFF
      {"  a b  ", "a b"},
      {" \xa0", "\xa0"},                                                 // a lone byte is not U+00A0
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.bytes), c.trimmed) << testing::PrintToString(c.bytes);
  EXPECT_EQ(to_valid("ok\xff\xc3\xa9\xe2\x82"), "ok\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8, FindsTheNulCharacter) {
  EXPECT_TRUE(has_no_nul_character(""));
  EXPECT_TRUE(has_no_nul_character("caf\xc3\xa9"));
  EXPECT_FALSE(has_no_nul_character(std::string_view("a\0b", 3)));
  EXPECT_FALSE(has_no_nul_character(std::string_view("\0", 1)));
}

}  // namespace
}  // namespace ondrel::utf8
