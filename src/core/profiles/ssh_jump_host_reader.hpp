#pragma once
// One SSH jump host as a connection request writes it: host and username required, port 22,
// authMethod "key" and an empty key path when left out, secret optional (null is none).

#include "contracts/json_reader.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {

json::Read<SshJumpHostRequest> read_ssh_jump_host(const Json& value);

}  // namespace ondrel::profiles
