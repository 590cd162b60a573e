#include "core/small_utilities/connection_application_name.hpp"

#include <mutex>
#include <shared_mutex>

#include "base/utf8.hpp"

namespace ondrel::utilities {
namespace {

std::shared_mutex& name_lock() {
  static std::shared_mutex lock;
  return lock;
}

std::string& configured_name() {
  static std::string name;
  return name;
}

}  // namespace

void set_connection_application_name(std::string_view configured) {
  std::unique_lock lock(name_lock());
  configured_name() = std::string(configured);
}

std::string connection_application_name() {
  std::shared_lock lock(name_lock());
  const std::string_view trimmed = utf8::trim_white_space(configured_name());
  return trimmed.empty() ? std::string("Ondrel") : std::string(trimmed);
}

}  // namespace ondrel::utilities
