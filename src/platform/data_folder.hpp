#pragma once
// Where the application keeps its own files for the current user.

#include <filesystem>
#include <string>

#include "base/expected.hpp"

namespace ondrel::platform {

// The application data folder (not created here). The error text says why it could not be found.
Expected<std::filesystem::path, std::string> application_data_folder();

}  // namespace ondrel::platform
