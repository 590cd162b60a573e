#include "core/settings/process_settings.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "base/utf8.hpp"
#include "core/runtime/deadline.hpp"

namespace ondrel::settings {
namespace {

std::atomic<int> g_timeout_multiplier{1};
std::atomic<std::uint32_t> g_connect_timeout_seconds{ConnectionsSafetySettings{}.defaultConnectTimeoutSeconds};
std::atomic<std::uint32_t> g_max_result_rows{ConnectionsSafetySettings{}.maxResultRows};

std::shared_mutex& section_lock() {
  static std::shared_mutex lock;
  return lock;
}

ConnectionsSafetySettings& section() {
  static ConnectionsSafetySettings current;
  return current;
}

}  // namespace

void apply_process_settings(const SettingsDocument& document) {
  const auto& safety = document.connectionsSafety;
  {
    std::unique_lock lock(section_lock());
    section() = safety;
  }
  g_timeout_multiplier.store(runtime::effective_timeout_multiplier(static_cast<int>(
      safety.timeoutMultiplier > 4 ? 4 : safety.timeoutMultiplier)));
  g_connect_timeout_seconds.store(safety.defaultConnectTimeoutSeconds);
  g_max_result_rows.store(safety.maxResultRows);
}

int current_timeout_multiplier() noexcept { return g_timeout_multiplier.load(); }
std::uint32_t current_connect_timeout_seconds() noexcept { return g_connect_timeout_seconds.load(); }
std::uint32_t current_max_result_rows() noexcept { return g_max_result_rows.load(); }

ConnectionsSafetySettings current_connections_safety() {
  std::shared_lock lock(section_lock());
  return section();
}

std::string connection_application_name() {
  std::shared_lock lock(section_lock());
  const std::string_view trimmed = utf8::trim_white_space(section().applicationName);
  return trimmed.empty() ? std::string("Ondrel") : std::string(trimmed);
}

}  // namespace ondrel::settings
