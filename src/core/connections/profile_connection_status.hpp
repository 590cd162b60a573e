#pragma once
// Whether a saved profile is connected, as the connect, disconnect and register operations answer.

#include <optional>
#include <string>

#include "contracts/json.hpp"

namespace ondrel::connections {

struct ProfileConnectionStatus {
  std::string profileId;
  std::string state;  // "connected" or "offline"
  std::optional<std::string> message;

  static ProfileConnectionStatus connected(std::string profile_id) {
    return {std::move(profile_id), "connected", std::nullopt};
  }
  static ProfileConnectionStatus disconnected(std::string profile_id) {
    return {std::move(profile_id), "offline", std::string("Disconnected")};
  }
  friend bool operator==(const ProfileConnectionStatus&, const ProfileConnectionStatus&) = default;
};

// {"profileId", "state", "message"} in this order; no message is null.
Json to_json(const ProfileConnectionStatus& status);

}  // namespace ondrel::connections
