#include "core/local_servers/local_server_candidates.hpp"

#include <algorithm>
#include <string>

namespace ondrel::local_servers {

Json LocalDatabaseServer::to_json() const {
  Json object = Json::object();
  object["engine"] = std::string(engine);
  object["port"] = port;
  return object;
}

std::vector<LocalServerCandidate> candidates_to_probe(std::vector<LocalServerCandidate> candidates,
                                                      const std::vector<std::uint16_t>& skip_ports) {
  std::erase_if(candidates, [&](const LocalServerCandidate& candidate) {
    return std::find(skip_ports.begin(), skip_ports.end(), candidate.port) != skip_ports.end();
  });
  return candidates;
}

Json local_servers_to_json(const std::vector<LocalDatabaseServer>& servers) {
  Json array = Json::array();
  for (const auto& server : servers) array.push_back(server.to_json());
  return array;
}

}  // namespace ondrel::local_servers
