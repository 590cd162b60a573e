#include "commands/connections/local_server_commands.hpp"

#include "core/local_servers/local_server_probe.hpp"

namespace ondrel::commands {

asio::awaitable<void> probe_local_database_servers_command(CommandCall& call, std::vector<std::uint16_t>& skip_ports) {
  const std::vector<local_servers::LocalServerCandidate> candidates(local_servers::kLocalServerCandidates.begin(),
                                                                    local_servers::kLocalServerCandidates.end());
  const auto found =
      co_await local_servers::probe_local_database_servers(candidates, skip_ports, local_servers::kLocalServerProbeLimit);
  call.resolve(local_servers::local_servers_to_json(found));
}

}  // namespace ondrel::commands
