#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "../support/headless_commands.hpp"
#include "core/connections/connection_manager.hpp"

namespace ondrel::commands::testing {
namespace {

// The login name as id(1) reads it from the account database.
std::string login_name_from_id() {
  std::string out;
  if (FILE* pipe = ::popen("id -un", "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class DomainVariable {
 public:
  explicit DomainVariable(std::optional<std::string> value) {
    if (const char* old = std::getenv("USERDOMAIN")) old_ = old;
    if (value) {
      ::setenv("USERDOMAIN", value->c_str(), 1);
    } else {
      ::unsetenv("USERDOMAIN");
    }
  }
  ~DomainVariable() {
    if (old_) {
      ::setenv("USERDOMAIN", old_->c_str(), 1);
    } else {
      ::unsetenv("USERDOMAIN");
    }
  }
  DomainVariable(const DomainVariable&) = delete;
  DomainVariable& operator=(const DomainVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

class SqlServerAccount : public HeadlessCommands {};

TEST_F(SqlServerAccount, NeedsTheConnectionManager) {
  auto answer = call("sqlserver_windows_account");
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "state not managed for field `connections` on command `sqlserver_windows_account`");
}

TEST_F(SqlServerAccount, IsTheLoginUserWithTheDomainWhenOneIsKnown) {
  shell_.states().manage(std::make_shared<connections::ConnectionManager>());
  const std::string login = login_name_from_id();
  ASSERT_FALSE(login.empty());
  // The environment's user variables are not what the account database says.
  const char* old_user = std::getenv("USER");
  const std::string saved_user = old_user ? old_user : "";
  ::setenv("USER", "somebody-else", 1);
  struct Case {
    std::optional<std::string> domain;
    std::string account;
  };
  const Case cases[] = {
      {std::nullopt, login},
      {"  ", login},
      {" CORP ", "CORP\\" + login},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain.value_or("<unset>"));
    DomainVariable domain(c.domain);
    auto answer = call("sqlserver_windows_account");
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, c.account);
  }
  if (old_user) {
    ::setenv("USER", saved_user.c_str(), 1);
  } else {
    ::unsetenv("USER");
  }
}

}  // namespace
}  // namespace ondrel::commands::testing
