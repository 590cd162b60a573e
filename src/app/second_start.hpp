#pragma once
// What the running instance does when the user starts the desktop application again. The second
// process has already handed over its arguments (program path first) and ended.

#include <string>
#include <vector>

namespace ondrel::app {

enum class SecondStartAction {
  ignore,         // a start by the agent relay: no focus, no open requests
  bring_forward,  // show the main window (or ask for it once the page is ready), queue open requests
};

SecondStartAction second_start_action(const std::vector<std::string>& args);

}  // namespace ondrel::app
