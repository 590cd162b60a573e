#pragma once
// Turning one process argument into a file to open: options and links are not files, file URLs
// become local paths, relative paths are taken from the given base folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace ondrel::open_requests {

std::optional<std::filesystem::path> file_argument_to_path(std::string_view argument,
                                                            const std::filesystem::path& base);

}  // namespace ondrel::open_requests
