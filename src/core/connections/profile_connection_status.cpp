#include "core/connections/profile_connection_status.hpp"

namespace ondrel::connections {

Json to_json(const ProfileConnectionStatus& status) {
  Json out = Json::object();
  out["profileId"] = status.profileId;
  out["state"] = status.state;
  out["message"] = status.message ? Json(*status.message) : Json(nullptr);
  return out;
}

}  // namespace ondrel::connections
