#pragma once
// Runs a program as a child process without a shell: argv only, standard input on the null
// device, standard output and error read to their ends at the same time, all under a time limit.
// At the limit the child's whole process group is killed, so helpers it started go too.

#include <chrono>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace ondrel::platform {

struct ChildProcessRequest {
  std::string program;  // absolute path; never looked up through a shell
  std::vector<std::string> args;  // without the program name
  std::vector<std::pair<std::string, std::string>> set_environment;  // added to (or replacing) the inherited ones
  std::chrono::milliseconds time_limit{60'000};
  // Standard output beyond this many bytes is read and dropped; `stdout_overflowed` tells.
  std::size_t stdout_keep_bytes = 65'536;
};

struct ChildProcessResult {
  enum class Outcome { Exited, TimedOut, StartFailed };
  Outcome outcome = Outcome::StartFailed;
  int exit_status = -1;  // -1 when killed by a signal or unknown
  std::error_code start_error;
  // Reserved up front and never grown, so that wiping it after use leaves no stray copy.
  std::string stdout_bytes;
  bool stdout_overflowed = false;
  std::string stderr_bytes;
};

// Blocking: callers run it on a blocking worker.
ChildProcessResult run_child_process(const ChildProcessRequest& request);

}  // namespace ondrel::platform
