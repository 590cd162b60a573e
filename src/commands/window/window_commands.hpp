#pragma once
// Commands the page calls for its own window: the title, the title-bar zoom and the first reveal.

#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "commands/window/window_reveal.hpp"

namespace ondrel::commands {

inline constexpr auto kSetTitleBarZoomParameters = parameters(json_arg<double>("zoom"), window_arg());
void set_title_bar_zoom_command(CommandCall& call, double zoom, const std::shared_ptr<CallingWindow>& window);

inline constexpr auto kSetWindowTitleParameters =
    parameters(json_arg<std::string>("title"), json_arg<bool>("edited"), window_arg());
void set_window_title_command(CommandCall& call, const std::string& title, bool edited,
                              const std::shared_ptr<CallingWindow>& window);

inline constexpr auto kRevealMainWindowParameters = parameters(
    optional_arg<std::string>("failure"), state_arg<WindowReveal>(), state_arg<LaunchState>(), window_arg());
void reveal_main_window_command(CommandCall& call, const std::optional<std::string>& failure, WindowReveal* reveal,
                                LaunchState* launch, const std::shared_ptr<CallingWindow>& window);

}  // namespace ondrel::commands
