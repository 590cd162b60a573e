// The program entry, run as the real executable: the first argument alone decides the mode.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_mode.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

using testing::run_ondrel;

constexpr const char* relay_line = "ondrel: the agent relay is not built yet\n";
constexpr const char* client_line = "ondrel: the command-line client is not built yet\n";
// Without a display the desktop application cannot build its window and stops as a fault does.
constexpr const char* desktop_line =
    "ondrel: cannot open the display\nondrel: failed to build the Ondrel desktop application\n";
constexpr const char* self_test_ok = "ondrel self-test ok 1.0.0 x86_64\n";

struct EntryCase {
  std::vector<std::string> args;
  int exit_code;
  const char* out;
  const char* err;
};

TEST(ProgramEntry, FirstArgumentChoosesTheModeInTheBuiltExecutable) {
  // The desktop starts get no display and folders of their own, so that they neither open a
  // window nor touch the user's data or reach a running instance. Each start gets fresh folders:
  // a start that stops for want of a display may stop its store half-made, and the next start
  // would have that to say.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::vector<EntryCase> cases = {
      {{}, 101, "", desktop_line},
      {{""}, 101, "", desktop_line},
      {{"mcp"}, 1, "", relay_line},
      {{"mcp", "--verbose"}, 1, "", relay_line},
      {{"open", "mcp"}, 101, "", desktop_line},
      {{"MCP"}, 101, "", desktop_line},
      {{"mcp "}, 101, "", desktop_line},
      {{"-h"}, 1, "", client_line},
      {{"help"}, 1, "", client_line},
      {{"help", "query", "--json"}, 1, "", client_line},
      {{"--help"}, 1, "", client_line},
      {{"query"}, 1, "", client_line},
      {{"schema"}, 1, "", client_line},
      {{"search"}, 1, "", client_line},
      {{"export"}, 1, "", client_line},
      {{"connections"}, 1, "", client_line},
      {{"connection"}, 101, "", desktop_line},
      {{"connectionss"}, 101, "", desktop_line},
      {{"Help"}, 101, "", desktop_line},
      {{"--self-test"}, 0, self_test_ok, ""},
      {{"--self-test", "extra", "words"}, 0, self_test_ok, ""},
      {{"--SELF-TEST"}, 101, "", desktop_line},
      {{"--mcp-background"}, 101, "", desktop_line},
      {{"\xff\xfe"}, 101, "", desktop_line},
      {{"h\xc3"}, 101, "", desktop_line},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE("arguments " + shown);
    char name[] = "/tmp/ondrel-entry-XXXXXX";
    const std::string root = ::mkdtemp(name);
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      ::setenv(variable, root.c_str(), 1);
    }
    const auto result = run_ondrel(c.args);
    std::filesystem::remove_all(root);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(ProgramEntry, AgentCliWordsMatchWholeAndCaseSensitive) {
  for (const char* word : {"-h", "help", "--help", "query", "schema", "search", "export", "connections"}) {
    EXPECT_TRUE(is_agent_cli_word(word)) << word;
  }
  for (const char* word : {"", "h", "-H", "hel", "helpp", "HELP", "queries", "quer", "Schema", "exports", "--hel",
                           "connection", "connectionsx", "mcp", "--self-test", "-h ", " -h"}) {
    EXPECT_FALSE(is_agent_cli_word(word)) << '"' << word << '"';
  }
}

TEST(ProgramEntry, ChooseRunModeLooksOnlyAtTheFirstArgument) {
  const char* none[] = {"ondrel"};
  const char* relay[] = {"ondrel", "mcp", "help"};
  const char* later_relay[] = {"ondrel", "x", "mcp"};
  const char* self_test[] = {"ondrel", "--self-test", "mcp"};
  const char* invalid_text[] = {"ondrel", "\xed\xa0\x80"};  // an encoded surrogate
  EXPECT_EQ(choose_run_mode(none), RunMode::desktop);
  EXPECT_EQ(choose_run_mode(relay), RunMode::agent_relay);
  EXPECT_EQ(choose_run_mode(later_relay), RunMode::desktop);
  EXPECT_EQ(choose_run_mode(self_test), RunMode::self_test);
  EXPECT_EQ(choose_run_mode(invalid_text), RunMode::desktop);
  EXPECT_EQ(choose_run_mode(std::span<const char* const>()), RunMode::desktop);
}

}  // namespace
}  // namespace ondrel::app
