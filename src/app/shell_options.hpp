#pragma once
// The shell's start-up options from the application configuration and the page bundle.

#include "app/app_config.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

platform::WindowSpec window_spec(const WindowConfig& window);

// Every configured window, the embedded page bundle and the page's content security policy.
platform::ShellOptions desktop_shell_options(const AppConfig& config);

}  // namespace ondrel::app
