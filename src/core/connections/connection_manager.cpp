#include "core/connections/connection_manager.hpp"

#include <utility>

namespace ondrel::connections {

bool ConnectionManager::set_sample_database_path(std::filesystem::path path) {
  std::lock_guard lock(sample_mutex_);
  if (sample_database_path_) return false;
  sample_database_path_ = std::move(path);
  return true;
}

std::optional<std::filesystem::path> ConnectionManager::sample_database_path() const {
  std::lock_guard lock(sample_mutex_);
  return sample_database_path_;
}

}  // namespace ondrel::connections
