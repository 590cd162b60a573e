#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_process.hpp"

extern char** environ;

namespace ondrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

void kill_group_and_reap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildProcessResult run_child_process(const ChildProcessRequest& request) {
  ChildProcessResult result;
  Pipe out;
  Pipe err;
  if (!out.open() || !err.open()) {
    result.start_error = std::error_code(errno, std::generic_category());
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so the limit can end everything the tool started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> argv_texts;
  argv_texts.push_back(request.program);
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = environment_with(request.set_environment);
  std::vector<char*> envp = pointers_to(env_texts);

  pid_t pid = -1;
  const int spawn_error = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawn_error != 0) {
    result.start_error = std::error_code(spawn_error, std::generic_category());
    return result;
  }
  out.close_write();
  err.close_write();

  const Clock::time_point deadline = Clock::now() + request.time_limit;
  result.stdout_bytes.reserve(request.stdout_keep_bytes);
  char buffer[8192];
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill_group_and_reap(pid);
      result.outcome = ChildProcessResult::Outcome::TimedOut;
      std::memset(buffer, 0, sizeof buffer);
      return result;
    }
    pollfd fds[2] = {{out_open ? out.read : -1, POLLIN, 0}, {err_open ? err.read : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left > 1000 ? 1000 : left));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;  // end of stream, or a read error: what was read counts
        continue;
      }
      if (i == 0) {
        const std::size_t room = request.stdout_keep_bytes - result.stdout_bytes.size();
        const auto count = static_cast<std::size_t>(n);
        result.stdout_bytes.append(buffer, count < room ? count : room);
        if (count > room) result.stdout_overflowed = true;
      } else if (result.stderr_bytes.size() < 1024 * 1024) {
        result.stderr_bytes.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  std::memset(buffer, 0, sizeof buffer);

  // Seen exited but not yet reaped, so the group id cannot have been handed to anyone else when
  // the group is ended below.
  while (true) {
    siginfo_t info{};
    const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid == pid) break;
    if (rc < 0 && errno != EINTR) {
      result.outcome = ChildProcessResult::Outcome::Exited;
      return result;
    }
    if (Clock::now() >= deadline) {
      kill_group_and_reap(pid);
      result.outcome = ChildProcessResult::Outcome::TimedOut;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Anything the tool left running in its group ends with it.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.outcome = ChildProcessResult::Outcome::Exited;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace ondrel::platform
