#include "core/profiles/ssh_jump_host_reader.hpp"

namespace ondrel::profiles {

json::Read<SshJumpHostRequest> read_ssh_jump_host(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SshJumpHostRequest", 6, false);
  if (!reader) return Unexpected(std::move(reader).error());
  SshJumpHostRequest hop;
  hop.authMethod = default_ssh_auth_method();
  reader->required("host", hop.host);
  reader->defaulted("port", hop.port);
  reader->required("username", hop.username);
  reader->defaulted("authMethod", hop.authMethod);
  reader->defaulted("privateKeyPath", hop.privateKeyPath);
  reader->optional("secret", hop.secret);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return hop;
}

}  // namespace ondrel::profiles
