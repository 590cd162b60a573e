#include "commands/connections/ssh_host_key_commands.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/known_hosts_cache.hpp"

namespace ondrel::commands {

void pending_ssh_host_key_command(CommandCall& call) {
  auto decoded = decode_parameters(call, json_arg<std::string>("host"), json_arg<std::uint16_t>("port"));
  if (!decoded) return call.reject_text(std::move(decoded).error());
  auto& [host, port] = *decoded;
  call.resolve(answer_json(store::known_hosts_cache().pending_host_key(host, port)));
}

}  // namespace ondrel::commands
