#include "commands/window/window_reveal_tasks.hpp"

#include <cstdio>
#include <string>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "commands/window/window_reveal.hpp"
#include "core/runtime/offload.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {
namespace {

constexpr std::string_view kMainWindow = "main";

StartupWaits waits_of(const CommandContext& context) {
  const StartupWaits* registered = context.states ? context.states->find<StartupWaits>() : nullptr;
  return registered ? *registered : StartupWaits{};
}

DeferredStartupFlag& flag_of(const CommandContext& context) {
  static DeferredStartupFlag process_flag;
  DeferredStartupFlag* registered = context.states ? context.states->find<DeferredStartupFlag>() : nullptr;
  return registered ? *registered : process_flag;
}

template <class T>
T* state_of(const CommandContext& context) {
  return context.states ? context.states->find<T>() : nullptr;
}

asio::awaitable<void> wait_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

void write_stderr(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The Store package registers its own link handler; no such packaging exists on this platform.
constexpr bool is_store_package() noexcept { return false; }

}  // namespace

asio::awaitable<void> register_link_scheme_deferred(const CommandContext& context) {
  co_await wait_for(waits_of(context).deferred_task);
  AppHandle* app = context.app;
  if (app == nullptr) co_return;
  auto body = [app]() -> AppHandle::WindowResult {
    if (is_store_package()) return {};
    return app->register_link_scheme();
  };
  auto registered = co_await runtime::run_blocking(std::move(body));
  if (!registered) write_stderr("Ondrel could not register the ondrel:// scheme: " + registered.error() + "\n");
}

asio::awaitable<bool> check_store_at_startup(const CommandContext& context) {
  co_await wait_for(waits_of(context).deferred_task);
  auto* profiles = state_of<store::ProfileStoreState>(context);
  if (profiles == nullptr) co_return false;
  auto body = [profiles] { return profiles->verify_after_open(); };
  const bool failed = co_await runtime::run_store_work(std::move(body));
  if (!failed) co_return false;
  write_stderr("Ondrel's local store failed its integrity check; showing recovery\n");
  if (context.app != nullptr && context.app->has_window(kMainWindow)) {
    (void)context.app->window_action(kMainWindow, WindowAction::reload);
  }
  co_return true;
}

void start_deferred_startup(const CommandContext& context) {
  if (flag_of(context).started.exchange(true)) return;
  if (context.runtime == nullptr) return;
  const CommandContext* shared = &context;
  context.runtime->spawn([shared]() -> asio::awaitable<void> { co_await register_link_scheme_deferred(*shared); });
  context.runtime->spawn([shared]() -> asio::awaitable<void> { (void)co_await check_store_at_startup(*shared); });
}

asio::awaitable<void> reveal_window_fallback(const CommandContext& context) {
  co_await wait_for(waits_of(context).reveal_fallback);
  start_deferred_startup(context);
  AppHandle* app = context.app;
  if (app == nullptr || !app->has_window(kMainWindow)) co_return;
  const auto* reveal = state_of<WindowReveal>(context);
  const auto* launch = state_of<LaunchState>(context);
  if (reveal != nullptr && reveal->revealed.load()) co_return;
  const bool background = launch != nullptr && launch->background;
  if (background && !(reveal != nullptr && reveal->reveal_requested.load())) co_return;
  auto visible = app->window_visible(kMainWindow);
  if (visible && *visible) co_return;
  write_stderr(kRevealFallbackLine);
  (void)app->window_action(kMainWindow, WindowAction::unminimize);
  (void)app->window_action(kMainWindow, WindowAction::show);
  (void)app->window_action(kMainWindow, WindowAction::focus);
}

}  // namespace ondrel::commands
