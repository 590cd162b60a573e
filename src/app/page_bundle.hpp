#pragma once
// The page bundle carried inside the program: looked up by path, never read from disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace ondrel::app {

// "/index.html" and the other files of the bundle; nothing for any other path.
std::optional<platform::PageAsset> find_page_asset(std::string_view path);

// Every path of the bundle, in byte order.
std::vector<std::string> page_asset_paths();

// Script hashes admitted for every page (inline scripts of the bundle); ours has none.
std::vector<std::string> page_script_hashes();

}  // namespace ondrel::app
