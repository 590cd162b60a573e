#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "window_command_fixture.hpp"

namespace ondrel::commands::window_testing {
namespace {

using Actions = std::vector<WindowAction>;
constexpr std::string_view kFallbackPrefix = "Ondrel's page did not show its window in time; showing it from ";

bool is_fallback_line(const std::string& text) {
  return text.starts_with(kFallbackPrefix) && text.size() > kFallbackPrefix.size() + 1 && text.ends_with('\n') &&
         text.find('\n') == text.size() - 1;
}

TEST_F(WindowCommands, FallbackShowsAWindowThePageNeverShowed) {
  manage_reveal(false);
  shell_.add_window("main");
  ::testing::internal::CaptureStderr();
  run_fallback();
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(is_fallback_line(written)) << written;
  EXPECT_EQ(shell_.window("main")->actions, (Actions{WindowAction::unminimize, WindowAction::show, WindowAction::focus}));
  EXPECT_TRUE(shell_.window("main")->visible);
  // The deferred start-up runs even though the page never asked.
  EXPECT_TRUE(eventually([&] { return shell_.link_scheme_registrations() == 1; }));
}

TEST_F(WindowCommands, FallbackLeavesTheWindowAloneWhenItHasNothingToDo) {
  struct Case {
    const char* name;
    bool background;
    bool revealed;
    bool reveal_requested;
    bool visible;
  };
  const Case cases[] = {
      {"the page revealed it", false, true, false, false},
      {"background launch", true, false, false, false},
      {"already visible", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::Runtime runtime{runtime::RuntimeOptions{.worker_threads = 1}};
    HeadlessShell shell{runtime};
    auto reveal = manage_startup_states(shell, c.background);
    reveal->revealed = c.revealed;
    reveal->reveal_requested = c.reveal_requested;
    shell.add_window("main", fake_window(c.visible));
    const CommandContext context{&shell, &shell.states(), &runtime};

    ::testing::internal::CaptureStderr();
    asio::co_spawn(runtime.task_executor(), [&context] { return reveal_window_fallback(context); }, asio::use_future).get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shell.window("main")->actions, Actions{});
    EXPECT_EQ(shell.window("main")->visible, c.visible);
    EXPECT_TRUE(eventually([&] { return shell.link_scheme_registrations() == 1; }));
    runtime.shutdown();
  }
}

TEST_F(WindowCommands, FallbackShowsABackgroundLaunchSomeoneAskedToShow) {
  auto reveal = manage_reveal(true);
  reveal->reveal_requested = true;
  shell_.add_window("main");
  ::testing::internal::CaptureStderr();
  run_fallback();
  EXPECT_TRUE(is_fallback_line(::testing::internal::GetCapturedStderr()));
  EXPECT_TRUE(shell_.window("main")->visible);
}

// A shell that cannot tell visibility counts as not visible; each refused step is skipped.
TEST_F(WindowCommands, FallbackIgnoresShellFailures) {
  manage_reveal(false);
  shell_.add_window("main", fake_window(false, {}, "window busy"));
  ::testing::internal::CaptureStderr();
  run_fallback();
  EXPECT_TRUE(is_fallback_line(::testing::internal::GetCapturedStderr()));
  EXPECT_EQ(shell_.window("main")->actions, Actions{});
  EXPECT_TRUE(eventually([&] { return shell_.link_scheme_registrations() == 1; }));
}

TEST_F(WindowCommands, FallbackWithoutAMainWindowOnlyStartsTheDeferredWork) {
  manage_reveal(false);
  shell_.add_window("other");
  ::testing::internal::CaptureStderr();
  run_fallback();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shell_.window("other")->actions, Actions{});
  EXPECT_TRUE(eventually([&] { return shell_.link_scheme_registrations() == 1; }));
}

// The fallback after a page that revealed in time: the deferred start-up already ran and is not
// started again.
TEST_F(WindowCommands, FallbackAfterAnOnTimeRevealDoesNothing) {
  manage_reveal(false);
  shell_.add_window("main");
  ASSERT_TRUE(call("reveal_main_window").resolved);
  ASSERT_TRUE(eventually([&] { return shell_.link_scheme_registrations() == 1; }));
  ::testing::internal::CaptureStderr();
  run_fallback();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shell_.window("main")->actions, Actions{WindowAction::show});
  runtime_.shutdown();
  EXPECT_EQ(shell_.link_scheme_registrations(), 1);
}

class RefusingLinkScheme final : public AppHandle {
 public:
  bool emit(std::string_view, const Json&) override { return true; }
  std::shared_ptr<PageChannel> channel(std::uint32_t) override { return nullptr; }
  WindowResult register_link_scheme() override { return Unexpected(std::string("mimeapps.list is read-only")); }
};

TEST_F(WindowCommands, LinkSchemeFailureIsOneLineOnStandardError) {
  RefusingLinkScheme app;
  const CommandContext context{&app, &shell_.states(), &runtime_};
  ::testing::internal::CaptureStderr();
  asio::co_spawn(runtime_.task_executor(), [&context] { return register_link_scheme_deferred(context); },
                 asio::use_future)
      .get();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ondrel could not register the ondrel:// scheme: mimeapps.list is read-only\n");
}

}  // namespace
}  // namespace ondrel::commands::window_testing
