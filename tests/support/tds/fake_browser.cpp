#include "support/tds/fake_browser.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::test {
namespace {

int udp_socket_on(const std::string& address, std::uint16_t port, std::uint16_t* bound_port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
  addr.sin_port = htons(port);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (bound_port != nullptr) *bound_port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

RawBytes browser_reply_sized(std::uint16_t size, const std::string& text) {
  RawBytes out{0x05, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

RawBytes browser_reply(const std::string& text) {
  return browser_reply_sized(static_cast<std::uint16_t>(text.size()), text);
}

FakeBrowser::FakeBrowser(const std::string& address) { fd_ = udp_socket_on(address, 0, &port_); }

FakeBrowser::~FakeBrowser() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

void FakeBrowser::start() {
  thread_ = std::thread([this] { run(); });
}

std::vector<RawBytes> FakeBrowser::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeBrowser::run() {
  const int reply_fd = answer_from_.empty() ? fd_ : udp_socket_on(answer_from_, 0, nullptr);
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) continue;
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back(buf, buf + n);
    }
    for (const auto& answer : answers_) {
      ::sendto(reply_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
    }
  }
  if (reply_fd != fd_) ::close(reply_fd);
}

}  // namespace quorvane::test
