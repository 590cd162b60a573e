#pragma once
// Where the application keeps its files, for the page to show: the data folder and the store file
// that holds the settings. Nothing is created or opened.

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"

namespace ondrel::commands {

inline constexpr auto kGetAppDataDirParameters = parameters(app_arg());
void get_app_data_dir_command(CommandCall& call, AppHandle* app);

inline constexpr auto kGetSettingsFilePathParameters = parameters(app_arg());
void get_settings_file_path_command(CommandCall& call, AppHandle* app);

}  // namespace ondrel::commands
