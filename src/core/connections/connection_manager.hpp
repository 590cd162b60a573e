#pragma once
// The long-lived owner of what database connections share: the shutdown gate, and the path of the
// sample database that the sample connection opens.

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/connections/shutdown_gate.hpp"

namespace ondrel::connections {

class ConnectionManager {
 public:
  ConnectionManager() = default;
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  ShutdownGate& shutdown_gate() noexcept { return gate_; }
  const ShutdownGate& shutdown_gate() const noexcept { return gate_; }

  // Set once at start-up; a later call is ignored and answers false.
  bool set_sample_database_path(std::filesystem::path path);
  std::optional<std::filesystem::path> sample_database_path() const;

 private:
  ShutdownGate gate_;
  mutable std::mutex sample_mutex_;
  std::optional<std::filesystem::path> sample_database_path_;
};

}  // namespace ondrel::connections
