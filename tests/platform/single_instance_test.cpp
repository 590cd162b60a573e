// One desktop instance per user: a later start hands its arguments and working folder over and
// ends, also when it is a separate process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"

extern char** environ;

namespace ondrel::platform {
namespace {

constexpr const char* child_dir_variable = "ONDREL_TEST_SINGLE_INSTANCE_DIR";

// When this test program is started as the "second start", it claims the instance with its own
// command line and working folder and ends before any test runs: 0 when it handed them over.
struct SecondStartChild {
  SecondStartChild() {
    const char* dir = std::getenv(child_dir_variable);
    if (dir == nullptr) return;
    InstanceMessage self;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    for (std::string arg; std::getline(cmdline, arg, '\0');) self.args.push_back(arg);
    self.working_dir = std::filesystem::current_path().string();
    auto claim = claim_single_instance({"com.ondrel.test", dir, std::chrono::milliseconds(5000)}, self);
    std::fflush(nullptr);
    std::_Exit(!claim ? 4 : claim->forwarded() ? 0 : 3);
  }
} second_start_child;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/ondrel-instance-XXXXXX";
    path_ = ::mkdtemp(name);  // mode 0700
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Collects what the running instance receives; waits with a deadline.
class Inbox {
 public:
  SingleInstanceGuard::Handler handler() {
    return [this](InstanceMessage message) {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(message));
      arrived_.notify_all();
    };
  }
  std::optional<InstanceMessage> next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return !messages_.empty(); })) return std::nullopt;
    auto message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<InstanceMessage> messages_;
};

SingleInstanceOptions options_for(const TempDir& dir) { return {"com.ondrel.test", dir.path(), std::chrono::milliseconds(5000)}; }

int run_second_start(const TempDir& runtime, const std::filesystem::path& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) env_strings.emplace_back(*entry);
  env_strings.push_back(std::string(child_dir_variable) + "=" + runtime.path().string());
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings = args;
  std::vector<char*> argv;
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SingleInstance, SecondProcessHandsOverArgumentsAndWorkingFolderAndEndsWithZero) {
  TempDir runtime;
  TempDir work;
  Inbox inbox;
  auto first = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(first->forwarded());
  first->guard->set_handler(inbox.handler());

  const std::vector<std::string> args = {"ondrel-second", "open", "a file.sql", "--mcp-background"};
  EXPECT_EQ(run_second_start(runtime, work.path(), args), 0);
  auto received = inbox.next();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->args, args);
  EXPECT_EQ(received->working_dir, std::filesystem::canonical(work.path()).string());

  // The socket and its folder are closed to other users.
  struct stat info {};
  ASSERT_EQ(::stat((runtime.path() / "com.ondrel.test").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((runtime.path() / "com.ondrel.test" / "instance.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SingleInstance, MessagesBeforeTheHandlerAreKeptInOrderAndTheInstanceCanBeClaimedAgain) {
  TempDir runtime;
  Inbox inbox;
  {
    auto first = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
    ASSERT_TRUE(first && !first->forwarded());
    for (const char* name : {"one", "two", "three"}) {
      auto later = claim_single_instance(options_for(runtime), {{"ondrel", name}, "/tmp"});
      ASSERT_TRUE(later) << later.error();
      EXPECT_TRUE(later->forwarded());
    }
    first->guard->set_handler(inbox.handler());
    for (const char* name : {"one", "two", "three"}) {
      auto received = inbox.next();
      ASSERT_TRUE(received);
      EXPECT_EQ(received->args, (std::vector<std::string>{"ondrel", name}));
      EXPECT_EQ(received->working_dir, "/tmp");
    }
  }
  // The first instance ended: the next start runs as the instance itself.
  auto next = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_TRUE(next) << next.error();
  EXPECT_FALSE(next->forwarded());
}

TEST(SingleInstance, StaleSocketFileAndMisbehavingPeersDoNotStopTheHandOver) {
  TempDir runtime;
  const auto dir = runtime.path() / "com.ondrel.test";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  std::ofstream(dir / "instance.sock") << "left over";

  Inbox inbox;
  auto first = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(first->forwarded());
  first->guard->set_handler(inbox.handler());

  // A peer that sends something else, and one that gives up half-way.
  for (std::string junk : {std::string("GET / HTTP/1.0\r\n\r\n"), std::string("ONDI\0\0\0\1\0\0\0\2", 12)}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (dir / "instance.sock").c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    ::close(fd);
  }
  auto later = claim_single_instance(options_for(runtime), {{"ondrel", "after"}, "/"});
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(later->forwarded());
  auto received = inbox.next();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->args, (std::vector<std::string>{"ondrel", "after"}));
}

TEST(SingleInstance, AStartWithMoreArgumentsThanAHandOverCarriesIsStillHandedOver) {
  TempDir runtime;
  Inbox inbox;
  auto first = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_TRUE(first && !first->forwarded());
  first->guard->set_handler(inbox.handler());

  std::vector<std::string> many = {"ondrel-second"};
  for (int i = 0; i < 5000; ++i) many.push_back("arg" + std::to_string(i));
  EXPECT_EQ(run_second_start(runtime, runtime.path(), many), 0);
  auto received = inbox.next();
  ASSERT_TRUE(received);
  ASSERT_EQ(received->args.size(), instance_message_max_args);
  EXPECT_TRUE(std::equal(received->args.begin(), received->args.end(), many.begin()));

  // Over 1 MiB of arguments: those that fit go, in order.
  std::vector<std::string> long_ones = {"ondrel-second"};
  for (int i = 0; i < 10; ++i) long_ones.push_back(std::string(120 * 1024, static_cast<char>('a' + i)));
  EXPECT_EQ(run_second_start(runtime, runtime.path(), long_ones), 0);
  received = inbox.next();
  ASSERT_TRUE(received);
  ASSERT_EQ(received->args.size(), 9u);
  EXPECT_TRUE(std::equal(received->args.begin(), received->args.end(), long_ones.begin()));
}

TEST(SingleInstance, PeersThatSayNothingDoNotHoldUpASecondStart) {
  TempDir runtime;
  Inbox inbox;
  auto first = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_TRUE(first && !first->forwarded());
  first->guard->set_handler(inbox.handler());

  // More idle connections than the second start's deadline could wait out one after another.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime.path() / "com.ondrel.test" / "instance.sock").c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    idle.push_back(fd);
  }
  EXPECT_EQ(run_second_start(runtime, runtime.path(), {"ondrel-second", "after the idle ones"}), 0);
  auto received = inbox.next();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->args, (std::vector<std::string>{"ondrel-second", "after the idle ones"}));
  for (int fd : idle) ::close(fd);
}

TEST(SingleInstance, RefusesARuntimeFolderOthersCanEnter) {
  TempDir runtime;
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
  auto claim = claim_single_instance(options_for(runtime), {{"ondrel"}, "/"});
  ASSERT_FALSE(claim);
  EXPECT_NE(claim.error().find("open to other users"), std::string::npos) << claim.error();

  TempDir inner;
  ASSERT_EQ(::mkdir((inner.path() / "com.ondrel.test").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((inner.path() / "com.ondrel.test").c_str(), 0777), 0);
  auto open_inner = claim_single_instance(options_for(inner), {{"ondrel"}, "/"});
  ASSERT_FALSE(open_inner);
  EXPECT_NE(open_inner.error().find("open to other users"), std::string::npos) << open_inner.error();
}

}  // namespace
}  // namespace ondrel::platform
