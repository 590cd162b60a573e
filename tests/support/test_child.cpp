#include "support/test_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

extern char** environ;

namespace ondrel::testing {
namespace {

constexpr const char* kRoleVariable = "ONDREL_TEST_CHILD_ROLE";
constexpr const char* kArgumentVariable = "ONDREL_TEST_CHILD_ARGUMENT";

using Clock = std::chrono::steady_clock;

}  // namespace

bool run_child_role_if_asked(const char* name, ChildRoleBody body) {
  const char* role = std::getenv(kRoleVariable);
  if (role == nullptr || std::string_view(role) != name) return false;
  const char* argument = std::getenv(kArgumentVariable);
  const int code = body(argument != nullptr ? argument : "");
  std::fflush(nullptr);
  std::_Exit(code);
}

TestChild::TestChild(const std::string& role, const std::string& argument) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with(kRoleVariable) || text.starts_with(kArgumentVariable)) continue;
    env_text.emplace_back(text);
  }
  env_text.push_back(std::string(kRoleVariable) + "=" + role);
  env_text.push_back(std::string(kArgumentVariable) + "=" + argument);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  if (spawned != 0) throw std::runtime_error("posix_spawn failed");
}

TestChild::~TestChild() {
  if (!exit_code_) {
    kill();
    wait();
  }
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

void TestChild::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

std::optional<std::string> TestChild::read_line(std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (output_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd entry{output_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) {
      ::close(output_);
      output_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string TestChild::read_rest(std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (output_ >= 0 && Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{output_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) {
      ::close(output_);
      output_ = -1;
      break;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  return std::exchange(pending_, std::string());
}

void TestChild::kill() {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
}

std::optional<int> TestChild::wait(std::chrono::seconds limit) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  // The child's end as a descriptor to poll, so the wait needs no pauses.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (ended >= 0) {
    pollfd entry{ended, POLLIN, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    while (::poll(&entry, 1, static_cast<int>(ms)) < 0 && errno == EINTR) {
    }
    ::close(ended);
  }
  int status = 0;
  if (::waitpid(pid_, &status, ended >= 0 ? WNOHANG : 0) != pid_) return std::nullopt;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_code_;
}

}  // namespace ondrel::testing
