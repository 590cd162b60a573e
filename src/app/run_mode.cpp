#include "app/run_mode.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/modes/modes.hpp"
#include "base/utf8.hpp"
#include "self_test/self_test.hpp"

namespace ondrel::app {

bool is_agent_cli_word(std::string_view word) noexcept {
  switch (word.size()) {
    case 2: return word == "-h";
    case 4: return word == "help";
    case 5: return word == "query";
    case 6: return word == "schema" || word == "search" || word == "--help" || word == "export";
    case 11: return word == "connections";
    default: return false;
  }
}

RunMode choose_run_mode(std::span<const char* const> args) noexcept {
  if (args.size() < 2 || args[1] == nullptr) return RunMode::desktop;
  // Arguments are raw bytes here; only the client words need them to be valid text first.
  const std::string_view first(args[1]);
  if (first == "mcp") return RunMode::agent_relay;
  if (utf8::is_valid(first) && is_agent_cli_word(first)) return RunMode::command_line_client;
  if (first == "--self-test") return RunMode::self_test;
  return RunMode::desktop;
}

int run_mode(RunMode mode) {
  switch (mode) {
    case RunMode::agent_relay: return run_mcp_shim();
    case RunMode::command_line_client: return run_agent_cli();
    case RunMode::self_test: return self_test::run_self_test();
    case RunMode::desktop: return run_desktop_app();
  }
  return 1;
}

void select_run_mode(int argc, const char* const* argv) {
  const int code = run_mode(choose_run_mode(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
  // The process ends at once: objects still alive are not torn down first.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace ondrel::app
