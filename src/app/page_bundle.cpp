#include "app/page_bundle.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/page_bundle_files.hpp"

namespace ondrel::app {
namespace {

const std::unordered_map<std::string_view, platform::PageAsset>& asset_table() {
  static const auto table = [] {
    std::unordered_map<std::string_view, platform::PageAsset> out;
    for (std::size_t i = 0; i < embedded_page_file_count; ++i) {
      const auto& file = embedded_page_files[i];
      out.emplace(file.path, platform::PageAsset{file.mime_type,
                                                 std::string_view(reinterpret_cast<const char*>(file.bytes), file.size)});
    }
    return out;
  }();
  return table;
}

}  // namespace

std::optional<platform::PageAsset> find_page_asset(std::string_view path) {
  const auto& table = asset_table();
  const auto found = table.find(path);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> page_asset_paths() {
  std::vector<std::string> paths;
  for (const auto& [path, asset] : asset_table()) paths.emplace_back(path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> page_script_hashes() { return {}; }

}  // namespace ondrel::app
