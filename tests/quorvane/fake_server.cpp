#include "fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quorvane::test {
namespace {

constexpr int kWaitMs = 10000;

bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kWaitMs) > 0;
}

bool write_all(int fd, const RawBytes& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

RawBytes tds_packet(const RawBytes& payload, std::uint8_t status, std::uint8_t type) {
  const std::size_t len = payload.size() + 8;
  RawBytes p{type, status, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), 0, 0x35, 1, 0};
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

FakeTdsServer::FakeTdsServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listen_fd_, 1);
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

FakeTdsServer::~FakeTdsServer() {
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool FakeTdsServer::read_exact(int fd, std::uint8_t* into, std::size_t n) {
  std::size_t at = 0;
  while (at < n) {
    if (!wait_readable(fd)) return false;
    const ssize_t got = ::recv(fd, into + at, n - at, 0);
    if (got <= 0) return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

FakeTdsServer& FakeTdsServer::expect_message() {
  steps_.push_back([this](int fd) {
    ReceivedMessage msg;
    for (;;) {
      RawBytes header(8);
      if (!read_exact(fd, header.data(), 8)) {
        std::lock_guard lock(mutex_);
        failure_ = "the client sent no message";
        return false;
      }
      const std::size_t len = (header[2] << 8) | header[3];
      RawBytes packet = header;
      packet.resize(std::max<std::size_t>(len, 8));
      if (len > 8 && !read_exact(fd, packet.data() + 8, len - 8)) return false;
      msg.type = header[0];
      msg.payload.insert(msg.payload.end(), packet.begin() + 8, packet.end());
      msg.packets.push_back(packet);
      if (header[1] & 0x01) break;
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(msg));
    return true;
  });
  return *this;
}

FakeTdsServer& FakeTdsServer::respond(const RawBytes& payload, std::size_t packet_payload) {
  return respond_in_pieces(payload, {packet_payload});
}

FakeTdsServer& FakeTdsServer::respond_in_pieces(const RawBytes& payload, const std::vector<std::size_t>& sizes) {
  RawBytes wire;
  std::size_t at = 0, i = 0;
  do {
    const std::size_t size = sizes[std::min(i++, sizes.size() - 1)];
    const std::size_t n = std::min(size, payload.size() - at);
    const RawBytes piece(payload.begin() + static_cast<std::ptrdiff_t>(at), payload.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    const RawBytes p = tds_packet(piece, at == payload.size() ? 0x01 : 0x00);
    wire.insert(wire.end(), p.begin(), p.end());
  } while (at < payload.size());
  return send_raw(wire);
}

FakeTdsServer& FakeTdsServer::send_raw(const RawBytes& bytes) {
  steps_.push_back([bytes](int fd) { return write_all(fd, bytes); });
  return *this;
}

FakeTdsServer& FakeTdsServer::pause(std::chrono::milliseconds how_long) {
  steps_.push_back([how_long](int) {
    std::this_thread::sleep_for(how_long);
    return true;
  });
  return *this;
}

FakeTdsServer& FakeTdsServer::close_connection() {
  steps_.push_back([this](int fd) {
    ::shutdown(fd, SHUT_RDWR);
    closed_by_script_ = true;
    return true;
  });
  return *this;
}

void FakeTdsServer::start() {
  thread_ = std::thread([this] { run(); });
}

void FakeTdsServer::run() {
  if (!wait_readable(listen_fd_)) {
    std::lock_guard lock(mutex_);
    failure_ = "no client connected";
    return;
  }
  const int fd = ::accept(listen_fd_, nullptr, nullptr);
  for (auto& step : steps_) {
    if (!step(fd)) break;
  }
  if (!closed_by_script_) {
    // Count whatever the client still sends until it closes.
    std::uint8_t buf[4096];
    while (wait_readable(fd)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      extra_bytes_ += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

void FakeTdsServer::join() {
  if (thread_.joinable()) thread_.join();
}

std::vector<ReceivedMessage> FakeTdsServer::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t FakeTdsServer::extra_bytes() {
  std::lock_guard lock(mutex_);
  return extra_bytes_;
}

std::string FakeTdsServer::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace quorvane::test
