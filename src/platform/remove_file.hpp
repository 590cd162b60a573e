#pragma once
// Removing a file the application wrote, where it may already be gone.

#include <filesystem>
#include <system_error>

#include "base/expected.hpp"

namespace ondrel::platform {

// Deletes a file; a file that does not exist counts as removed. Other failures are answered.
Expected<void, std::error_code> remove_file_if_present(const std::filesystem::path& file);

}  // namespace ondrel::platform
