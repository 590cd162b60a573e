#pragma once
// The ports on this machine where a database server of a supported engine usually listens, and the
// record of one server found there.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel::local_servers {

// Which opening handshake recognises the server on a port.
enum class ServerProbe : std::uint8_t { postgres, mysql_family, sqlserver };

struct LocalServerCandidate {
  std::uint16_t port = 0;
  ServerProbe probe = ServerProbe::postgres;
};

// In answer order.
inline constexpr std::array<LocalServerCandidate, 5> kLocalServerCandidates{{
    {5432, ServerProbe::postgres},
    {5433, ServerProbe::postgres},
    {3306, ServerProbe::mysql_family},
    {3307, ServerProbe::mysql_family},
    {1433, ServerProbe::sqlserver},
}};

struct LocalDatabaseServer {
  std::string_view engine;  // "postgresql", "mysql", "mariadb" or "sqlserver"
  std::uint16_t port = 0;

  // {"engine", "port"}, in that order.
  Json to_json() const;
  friend bool operator==(const LocalDatabaseServer&, const LocalDatabaseServer&) = default;
};

// The candidates whose port is not skipped, in their order.
std::vector<LocalServerCandidate> candidates_to_probe(std::vector<LocalServerCandidate> candidates,
                                                      const std::vector<std::uint16_t>& skip_ports);

Json local_servers_to_json(const std::vector<LocalDatabaseServer>& servers);

}  // namespace ondrel::local_servers
