#include "core/sqlserver/sqlserver_browser.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include <asio/ip/udp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/runtime/deadline.hpp"

namespace ondrel::sqlserver {
namespace {

using Kind = BrowserAnswer::Kind;
using namespace std::chrono_literals;

constexpr auto kPerAddress = 2500ms;
constexpr auto kReceiveWindow = 1s;
constexpr std::size_t kReceiveBuffer = 8192;

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
      parts.push_back(text);
      return parts;
    }
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
}

// 1..65535 written as decimal digits with at most one leading '+'.
std::optional<std::uint16_t> tcp_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct InstanceRecord {
  std::optional<std::string> name;
  std::optional<std::string> tcp;
};

InstanceRecord read_record(std::string_view record) {
  InstanceRecord out;
  const auto items = split(record, ";");
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string_view key = utf8::trim_white_space(items[i]);
    const std::string value(utf8::trim_white_space(items[i + 1]));
    if (ascii::equals_ignoring_case(key, "InstanceName")) out.name = value;
    if (ascii::equals_ignoring_case(key, "tcp")) out.tcp = value;
  }
  return out;
}

// The Browser's answer at one address, or none when it did not answer in time.
asio::awaitable<std::optional<BrowserAnswer>> ask_one(asio::ip::address address, std::uint16_t browser_port,
                                                      const std::vector<std::uint8_t>& request,
                                                      std::string_view instance, Deadline bound) {
  const auto executor = co_await asio::this_coro::executor;
  asio::ip::udp::socket socket(executor);
  asio::error_code ec;
  socket.open(address.is_v4() ? asio::ip::udp::v4() : asio::ip::udp::v6(), ec);
  if (!ec) socket.bind(asio::ip::udp::endpoint(address.is_v4() ? asio::ip::udp::v4() : asio::ip::udp::v6(), 0), ec);
  if (ec) co_return std::nullopt;
  const asio::ip::udp::endpoint target(address, browser_port);
  std::vector<std::uint8_t> buffer(kReceiveBuffer);
  for (int attempt = 0; attempt < 2 && !bound.expired(); ++attempt) {
    co_await socket.async_send_to(asio::buffer(request), target, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    const Deadline window = Deadline::earliest(Deadline::after(kReceiveWindow), bound);
    for (;;) {
      asio::ip::udp::endpoint sender;
      auto receiving = socket.async_receive_from(asio::buffer(buffer), sender, asio::redirect_error(asio::use_awaitable, ec));
      auto received = co_await runtime::with_deadline(window, std::move(receiving));
      if (!received) break;  // this send's window is over
      if (ec) co_return std::nullopt;
      // Only the address that was asked may answer: anyone else on the network could otherwise
      // steer the connection to a port of their choosing.
      if (sender.address() != address || sender.port() != browser_port) continue;
      const BrowserAnswer answer = parse_browser_answer(std::span(buffer.data(), *received), instance);
      if (answer.kind != Kind::not_browser_reply) co_return answer;
    }
  }
  co_return std::nullopt;
}

AppError unavailable(std::string text) { return AppError(ErrorCode::connection_unavailable, std::move(text)); }

}  // namespace

std::vector<std::uint8_t> browser_instance_request(std::string_view instance) {
  // Built byte by byte: g++ 12 at -O2 misreads an insert after a one-element start as out of bounds.
  std::vector<std::uint8_t> out;
  out.reserve(instance.size() + 2);
  out.push_back(0x04);
  for (const char c : instance) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0x00);
  return out;
}

BrowserAnswer parse_browser_answer(std::span<const std::uint8_t> datagram, std::string_view instance) {
  if (datagram.size() < 3 || datagram[0] != 0x05) return {};
  const std::size_t size = std::size_t{datagram[1]} | (std::size_t{datagram[2]} << 8);
  const auto body = datagram.subspan(3, std::min(size, datagram.size() - 3));
  const std::string text = utf8::to_valid(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  for (const std::string_view record_text : split(text, ";;")) {
    const InstanceRecord record = read_record(record_text);
    if (!record.name || !ascii::equals_ignoring_case(*record.name, instance)) continue;
    if (record.tcp) {
      if (const auto port = tcp_port(*record.tcp)) return BrowserAnswer{Kind::port, *port};
    }
    return BrowserAnswer{Kind::instance_without_tcp, 0};
  }
  return BrowserAnswer{Kind::instance_not_listed, 0};
}

asio::awaitable<Expected<std::uint16_t, AppError>> resolve_sqlserver_instance(std::vector<asio::ip::address> addresses,
                                                                             std::string instance, Deadline deadline,
                                                                             std::uint16_t browser_port) {
  const std::vector<std::uint8_t> request = browser_instance_request(instance);
  bool answered_without_instance = false;
  for (const auto& address : addresses) {
    if (deadline.expired()) break;
    const Deadline bound = Deadline::earliest(Deadline::after(kPerAddress), deadline);
    const auto answer = co_await ask_one(address, browser_port, request, instance, bound);
    if (!answer) continue;
    switch (answer->kind) {
      case Kind::port: co_return answer->port;
      case Kind::instance_without_tcp:
        co_return Unexpected(unavailable("Instance " + instance +
                                         " does not accept TCP connections. Enable TCP/IP for it in SQL Server "
                                         "Configuration Manager, then try again."));
      case Kind::instance_not_listed: answered_without_instance = true; break;
      case Kind::not_browser_reply: break;
    }
  }
  if (answered_without_instance) {
    co_return Unexpected(unavailable("The SQL Server Browser on this host lists no instance named " + instance +
                                     ". Check the instance name, or clear Instance and enter its TCP port."));
  }
  co_return Unexpected(unavailable("The SQL Server Browser did not answer for instance " + instance +
                                   " (UDP port 1434). Start the SQL Server Browser service and allow UDP 1434 through "
                                   "the firewall, or clear Instance and enter the instance's TCP port."));
}

}  // namespace ondrel::sqlserver
