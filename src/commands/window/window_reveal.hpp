#pragma once
// The two start-up facts the window reveal decides by: whether the page has asked for the main
// window and whether someone asked for it after a background launch, and whether this process was
// started in the background by the agent relay.

#include <atomic>
#include <string_view>
#include <vector>
#include <string>

namespace ondrel::commands {

struct WindowReveal {
  std::atomic<bool> revealed{false};          // the page has asked for window "main" to be shown
  std::atomic<bool> reveal_requested{false};  // show it even after a background launch
};

struct LaunchState {
  bool background = false;  // started with "--mcp-background"
};

// True when any argument, the program path included, is exactly "--mcp-background".
inline bool started_in_background(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == std::string_view("--mcp-background")) return true;
  }
  return false;
}

}  // namespace ondrel::commands
