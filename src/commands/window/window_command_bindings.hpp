#pragma once
// The window and application-shell commands: title, zoom, the window reveal, the application's
// folders and the native menu.

#include <array>

#include "commands/dispatch/dispatch_table.hpp"
#include "commands/window/app_folder_commands.hpp"
#include "commands/window/native_menu_commands.hpp"
#include "commands/window/window_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kWindowCommandBindings{
    sync_binding("set_title_bar_zoom", set_title_bar_zoom_command),
    sync_binding("set_window_title", set_window_title_command),
    sync_binding("reveal_main_window", reveal_main_window_command),
    sync_binding("get_app_data_dir", get_app_data_dir_command),
    sync_binding("get_settings_file_path", get_settings_file_path_command),
    sync_binding("set_native_menu", set_native_menu_command),
};

}  // namespace ondrel::commands
