#pragma once
// The window and application-shell commands: title, zoom, the window reveal, the application's
// folders and the native menu.

#include <array>

#include "commands/dispatch/command_binding.hpp"
#include "commands/window/app_folder_commands.hpp"
#include "commands/window/native_menu_commands.hpp"
#include "commands/window/window_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kWindowCommandBindings{
    sync_binding<kSetTitleBarZoomParameters, set_title_bar_zoom_command>("set_title_bar_zoom"),
    sync_binding<kSetWindowTitleParameters, set_window_title_command>("set_window_title"),
    sync_binding<kRevealMainWindowParameters, reveal_main_window_command>("reveal_main_window"),
    sync_binding<kGetAppDataDirParameters, get_app_data_dir_command>("get_app_data_dir"),
    sync_binding<kGetSettingsFilePathParameters, get_settings_file_path_command>("get_settings_file_path"),
    sync_binding<kSetNativeMenuParameters, set_native_menu_command>("set_native_menu"),
};

}  // namespace ondrel::commands
