#pragma once
// Finding the database servers that listen on this machine: every candidate port is knocked on at
// 127.0.0.1 and ::1 at once, and each answer is recognised by its handshake bytes. The probe is
// cheap enough to run whenever the connection dialog opens: one overall time limit, no name
// lookup, at most two sockets per candidate, and it never fails.

#include <chrono>
#include <cstdint>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/local_servers/local_server_candidates.hpp"

namespace ondrel::local_servers {

// The whole probe's limit. Not scaled by the timeout multiplier: a local server that needs longer
// than this to greet is not worth offering.
inline constexpr std::chrono::milliseconds kLocalServerProbeLimit{150};

// Probes the candidates whose port is not in `skip_ports` within `limit` and answers the servers
// recognised by then, in candidate order. Attempts still running at the limit are abandoned and
// their sockets closed. Must run on a strand (or a single-threaded executor): the attempts share
// the coroutine's executor and its state without locks.
asio::awaitable<std::vector<LocalDatabaseServer>> probe_local_database_servers(
    std::vector<LocalServerCandidate> candidates, std::vector<std::uint16_t> skip_ports,
    std::chrono::steady_clock::duration limit);

}  // namespace ondrel::local_servers
