#pragma once
// The program entry: the first command-line argument chooses one of four run modes.

#include <span>
#include <string_view>

namespace ondrel::app {

enum class RunMode { agent_relay, command_line_client, self_test, desktop };

// True exactly for the words that start the command-line client: "-h", "help", "--help", "query",
// "schema", "search", "export" and "connections", compared whole and case-sensitively.
bool is_agent_cli_word(std::string_view word) noexcept;

// The mode for the process arguments (word 0 is the program path and is never looked at).
RunMode choose_run_mode(std::span<const char* const> args) noexcept;

// Runs the chosen mode and answers the process exit code.
int run_mode(RunMode mode);

// The body of the process entry: chooses and runs a mode, flushes standard output and ends the
// process with the mode's exit code.
[[noreturn]] void select_run_mode(int argc, const char* const* argv);

}  // namespace ondrel::app
