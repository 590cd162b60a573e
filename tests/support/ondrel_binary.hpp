#pragma once
// Runs the real `ondrel` executable built in this tree, as a user would.

#include <string>
#include <vector>

namespace ondrel::testing {

struct ProcessResult {
  int exit_code = -1;   // the exit status, or 128 + signal number
  std::string out;      // standard output
  std::string err;      // standard error
};

// Path of the built `ondrel` executable.
const char* ondrel_binary();
// Path of tests/fixtures.
const char* fixtures_dir();

// Runs `program` with `args` (argv[1..]) and no standard input; kills it after `timeout_seconds`.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          int timeout_seconds = 60);

inline ProcessResult run_ondrel(const std::vector<std::string>& args, int timeout_seconds = 60) {
  return run_process(ondrel_binary(), args, timeout_seconds);
}

}  // namespace ondrel::testing
