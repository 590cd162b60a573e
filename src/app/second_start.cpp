#include "app/second_start.hpp"

#include <algorithm>

namespace ondrel::app {

SecondStartAction second_start_action(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    if (args[1] == "mcp") return SecondStartAction::ignore;
    // Starts made by the agent relay never bring the window forward.
    if (std::find(args.begin() + 1, args.end(), "--mcp-background") != args.end()) {
      return SecondStartAction::ignore;
    }
  }
  return SecondStartAction::bring_forward;
}

}  // namespace ondrel::app
