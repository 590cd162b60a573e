#include "commands/connections/ssh_host_key_commands.hpp"

#include "commands/dispatch/command_answer.hpp"
#include "core/store/known_hosts_cache.hpp"

namespace ondrel::commands {

void pending_ssh_host_key_command(CommandCall& call, const std::string& host, std::uint16_t port) {
  call.resolve(answer_json(store::known_hosts_cache().pending_host_key(host, port)));
}

}  // namespace ondrel::commands
