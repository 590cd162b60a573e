#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/sqlserver/windows_account.hpp"

namespace ondrel::sqlserver {
namespace {

TEST(WindowsAccount, UserAndDomainAsSignInWouldUseThem) {
  using Text = std::optional<std::string_view>;
  struct Case {
    Text user;
    Text domain;
    std::optional<std::string> account;
  };
  const Case cases[] = {
      {"alice", "CORP", "CORP\\alice"},
      {"  alice\t", " CORP \n", "CORP\\alice"},
      {"alice", std::nullopt, "alice"},
      {"alice", "", "alice"},
      {"alice", "   ", "alice"},
      {"alice", "\xff\xfe", "alice"},  // a domain that is no text is no domain
      {"jörg", "MÜNCHEN", "MÜNCHEN\\jörg"},
      {"CORP\\alice", "OTHER", "CORP\\alice"},           // the directory already named the domain
      {"alice@CORP.EXAMPLE", "OTHER", "alice@CORP.EXAMPLE"},
      {std::nullopt, "CORP", std::nullopt},
      {"", "CORP", std::nullopt},
      {" \t ", "CORP", std::nullopt},
      {"al\xc3", "CORP", std::nullopt},                     // cut inside a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user.value_or("<none>")) + " / " + std::string(c.domain.value_or("<none>")));
    EXPECT_EQ(compose_windows_account(c.user, c.domain), c.account);
  }
}

}  // namespace
}  // namespace ondrel::sqlserver
