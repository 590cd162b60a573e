// A desktop start either becomes the running instance or hands itself to it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "app/desktop_instance.hpp"

namespace ondrel::app {
namespace {

TEST(DesktopInstance, SecondStartHandsItsArgumentsAndWorkingFolderToTheFirst) {
  char name[] = "/tmp/ondrel-desktop-instance-XXXXXX";
  const std::filesystem::path runtime = ::mkdtemp(name);

  auto first = claim_desktop_instance({"/usr/bin/ondrel"}, runtime);
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(first->forwarded());
  EXPECT_TRUE(std::filesystem::exists(runtime / "com.ondrel.app" / "instance.sock"));

  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<platform::InstanceMessage> received;
  first->guard->set_handler([&](platform::InstanceMessage message) {
    std::lock_guard lock(mutex);
    received = std::move(message);
    arrived.notify_all();
  });

  auto second = claim_desktop_instance({"/usr/bin/ondrel", "report.sql"}, runtime);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->forwarded());
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return received.has_value(); }));
  EXPECT_EQ(received->args, (std::vector<std::string>{"/usr/bin/ondrel", "report.sql"}));
  EXPECT_EQ(received->working_dir, std::filesystem::current_path().string());
  lock.unlock();

  first->guard.reset();
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace ondrel::app
