#include "core/connections/idle_disconnect_message.hpp"

namespace ondrel::connections {

std::string idle_disconnect_message(std::uint64_t idle_seconds) {
  const std::uint64_t minutes = idle_seconds / 60;
  std::string duration;
  if (minutes == 1) {
    duration = "1 minute";
  } else if (minutes == 60) {
    duration = "1 hour";
  } else if (idle_seconds >= 3660 && minutes % 60 == 0) {
    duration = std::to_string(idle_seconds / 3600) + " hours";
  } else {
    duration = std::to_string(minutes) + " minutes";
  }
  return "Disconnected after " + duration + " without activity.";
}

}  // namespace ondrel::connections
