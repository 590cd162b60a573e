#pragma once
// The start-up work that waits for the page: the deferred start-up (link scheme registration and
// the store's integrity check, once per process) and the fallback that shows window "main" when
// the page has not done so in time.

#include <atomic>
#include <chrono>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

// How long the start-up tasks wait. Registered as a state object only to shorten them (tests);
// without one the defaults hold.
struct StartupWaits {
  std::chrono::milliseconds reveal_fallback{8000};  // before the native side shows the window
  std::chrono::milliseconds deferred_task{500};     // before each deferred task does its work
};

// The once-per-process flag of the deferred start-up. A registered one replaces the process-wide
// flag, so that each test application starts its own.
struct DeferredStartupFlag {
  std::atomic<bool> started{false};
};

// The stderr line the fallback writes before it shows the window itself.
inline constexpr const char* kRevealFallbackLine =
    "Ondrel's page did not show its window in time; showing it from the native backend\n";

// Starts the deferred start-up once per process (later calls do nothing).
void start_deferred_startup(const CommandContext& context);

// Spawned by the setup hook right after the window exists: after 8 s shows window "main" itself
// unless the page has done so (or a background launch nobody asked to show).
asio::awaitable<void> reveal_window_fallback(const CommandContext& context);

// The two deferred tasks, exposed for their tests.
asio::awaitable<void> register_link_scheme_deferred(const CommandContext& context);
// True when the store failed its integrity check (the page has then been asked to reload).
asio::awaitable<bool> check_store_at_startup(const CommandContext& context);

}  // namespace ondrel::commands
