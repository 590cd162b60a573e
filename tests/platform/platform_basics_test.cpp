// Secure random bytes, random UUIDs, wiped secret buffers and the XDG data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/data_folder.hpp"
#include "platform/random_uuid.hpp"
#include "platform/secret_bytes.hpp"
#include "platform/secure_random.hpp"

namespace ondrel::platform {
namespace {

TEST(SecureRandom, FillsLargeBuffersWithDistinctBytes) {
  std::vector<std::uint8_t> a(4096), b(4096);
  ASSERT_TRUE(fill_secure_random(a));
  ASSERT_TRUE(fill_secure_random(b));
  EXPECT_NE(a, b);
  EXPECT_GT(std::set<std::uint8_t>(a.begin(), a.end()).size(), 200u);
}

TEST(RandomUuid, IsVersion4InLowerCaseHyphenatedText) {
  // xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx in lower-case hex.
  auto well_formed = [](const std::string& id) {
    if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == std::string::npos) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (id[i] == '-')) return false;
      if (!dash && std::string("0123456789abcdef").find(id[i]) == std::string::npos) return false;
    }
    return true;
  };
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto id = random_uuid_v4();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(well_formed(*id)) << *id;
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(SecretBytes, ComparesByContentAndEmptiesOnClear) {
  SecretBytes a(std::vector<std::uint8_t>{1, 2, 3});
  SecretBytes b(std::vector<std::uint8_t>{1, 2, 3});
  SecretBytes c(std::vector<std::uint8_t>{1, 2, 4});
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == SecretBytes(std::vector<std::uint8_t>{1, 2}));
  SecretBytes moved(std::move(b));
  EXPECT_EQ(moved, a);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from secret holds nothing
  a.clear();
  EXPECT_TRUE(a.empty());
}

TEST(SecretBytes, WipeZeroesTheBytes) {
  std::vector<std::uint8_t> bytes{9, 9, 9, 9};
  wipe_bytes(bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  const std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;  // nullptr: no folder
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/com.ondrel.app"},
      {"relative/data", "/home/u", "/home/u/.local/share/com.ondrel.app"},
      {nullptr, "/home/u", "/home/u/.local/share/com.ondrel.app"},
      {nullptr, "relative", nullptr},
  };
  for (const auto& c : cases) {
    if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1); else ::unsetenv("XDG_DATA_HOME");
    if (c.home) ::setenv("HOME", c.home, 1); else ::unsetenv("HOME");
    auto folder = application_data_folder();
    if (c.expected == nullptr) {
      EXPECT_FALSE(folder.has_value());
    } else {
      ASSERT_TRUE(folder.has_value());
      EXPECT_EQ(folder->string(), c.expected);
    }
  }
  if (saved_xdg.empty()) ::unsetenv("XDG_DATA_HOME"); else ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  if (saved_home.empty()) ::unsetenv("HOME"); else ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace ondrel::platform
