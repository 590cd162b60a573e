#pragma once
// The window and application commands: title, zoom, folders, the native menu, the window reveal
// and closing the application.

#include <array>

#include "commands/app_folder_commands.hpp"
#include "commands/dispatch_table.hpp"
#include "commands/native_menu_commands.hpp"
#include "commands/sqlserver_account_commands.hpp"
#include "commands/ssh_host_key_commands.hpp"
#include "commands/window_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kWindowCommandBindings{
    sync_binding("set_title_bar_zoom", set_title_bar_zoom_command),
    sync_binding("set_window_title", set_window_title_command),
    sync_binding("reveal_main_window", reveal_main_window_command),
    sync_binding("get_app_data_dir", get_app_data_dir_command),
    sync_binding("get_settings_file_path", get_settings_file_path_command),
    sync_binding("pending_ssh_host_key", pending_ssh_host_key_command),
    sync_binding("set_native_menu", set_native_menu_command),
    sync_binding("sqlserver_windows_account", sqlserver_windows_account_command),
};

}  // namespace ondrel::commands
