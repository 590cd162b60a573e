#pragma once
// Finding a named instance's TCP port through the SQL Server Browser (SQL Server Resolution
// Protocol over UDP port 1434): one request per address, answers taken only from that address.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"

namespace ondrel::sqlserver {

inline constexpr std::uint16_t kBrowserPort = 1434;

struct BrowserAnswer {
  enum class Kind : std::uint8_t {
    port,                // the instance listens on `port`
    instance_without_tcp,  // listed, but with no usable TCP port
    instance_not_listed,   // a Browser reply that does not list the instance
    not_browser_reply,     // not a Browser reply at all
  };
  Kind kind = Kind::not_browser_reply;
  std::uint16_t port = 0;
  friend bool operator==(const BrowserAnswer&, const BrowserAnswer&) = default;
};

// CLNT_UCAST_INST: 0x04, the instance name (ASCII, checked beforehand), 0x00.
std::vector<std::uint8_t> browser_instance_request(std::string_view instance);

// Reads one SVR_RESP datagram (0x05, 16-bit little-endian size, ";;"-separated records of
// ';'-separated key and value items) for the instance, compared without regard to ASCII case.
BrowserAnswer parse_browser_answer(std::span<const std::uint8_t> datagram, std::string_view instance);

// Asks each address's Browser in turn, each within 2.5 seconds and never past `deadline`, and
// answers the first port found. Failures (connection_unavailable): a Browser that answered
// without listing the instance, no Browser answering at all, or an instance without TCP.
// `browser_port` is the Browser's UDP port (1434; tests run their own).
asio::awaitable<Expected<std::uint16_t, AppError>> resolve_sqlserver_instance(
    std::vector<asio::ip::address> addresses, std::string instance, Deadline deadline,
    std::uint16_t browser_port = kBrowserPort);

}  // namespace ondrel::sqlserver
