#pragma once
// Where the application keeps its files, for the page to show: the data folder and the store file
// that holds the settings. Nothing is created or opened.

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

void get_app_data_dir_command(CommandCall& call);
void get_settings_file_path_command(CommandCall& call);

}  // namespace ondrel::commands
