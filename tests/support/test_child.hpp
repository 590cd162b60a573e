#pragma once
// Real processes for tests: the test program started again as a child that plays one role (a
// second start, a process holding a lock) and then ends, before any test runs. The parent talks to
// it through its standard input and output and waits on what it says, with deadlines.
//
// A role is a function of the text argument the parent gave, returning the exit code:
//   ONDREL_TEST_CHILD_ROLE(hold_lock) { ...; return 0; }
// and the parent starts it with TestChild("hold_lock", argument).

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::testing {

using ChildRoleBody = int (*)(const std::string& argument);

// Runs `body` and ends the process when this process was started as the child of role `name`.
bool run_child_role_if_asked(const char* name, ChildRoleBody body);

#define ONDREL_TEST_CHILD_ROLE(name)                                                                  \
  static int ondrel_child_role_##name(const std::string& argument);                                   \
  [[maybe_unused]] static const bool ondrel_child_role_registered_##name =                            \
      ::ondrel::testing::run_child_role_if_asked(#name, &ondrel_child_role_##name);                   \
  static int ondrel_child_role_##name([[maybe_unused]] const std::string& argument)

class TestChild {
 public:
  TestChild(const std::string& role, const std::string& argument);
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;
  // Kills a child that is still running.
  ~TestChild();

  pid_t pid() const { return pid_; }
  // Closes the child's standard input: a child that waits for its end goes on.
  void close_input();
  // The next line the child wrote (without its line break); none at its end or after `limit`.
  std::optional<std::string> read_line(std::chrono::seconds limit = std::chrono::seconds(60));
  // Everything the child still writes until it ends or `limit` passes.
  std::string read_rest(std::chrono::seconds limit = std::chrono::seconds(60));
  void kill();
  // The exit code (128 + signal when killed), waiting up to `limit`; none when it still runs.
  std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
  std::optional<int> exit_code_;
};

}  // namespace ondrel::testing
