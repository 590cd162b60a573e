// The throwaway servers answer as every server test assumes: PostgreSQL with TLS on, MariaDB with
// its handshake. These checks use raw sockets so that they depend on no client library.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

#include "support/test_servers.hpp"

namespace ondrel::testing {
namespace {

// A connected TCP socket with 10 s timeouts, closed on scope exit.
class Socket {
 public:
  Socket(const std::string& host, int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval timeout{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  bool connected() const { return connected_; }
  bool send_all(const void* data, std::size_t size) { return send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size); }
  std::string receive(std::size_t at_most) {
    std::string data(at_most, '\0');
    const ssize_t n = recv(fd_, data.data(), at_most, 0);
    data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return data;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(TestServers, PostgresAcceptsTlsAndHasItsCertificates) {
  ONDREL_REQUIRE_POSTGRES(pg);
  Socket socket(pg.host, pg.port);
  ASSERT_TRUE(socket.connected());
  // SSLRequest: length 8, code 80877103. A server with TLS on answers the single byte 'S'.
  const std::array<unsigned char, 8> ssl_request{0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
  ASSERT_TRUE(socket.send_all(ssl_request.data(), ssl_request.size()));
  EXPECT_EQ(socket.receive(1), "S");
  for (const auto& file : {pg.ca_file, pg.client_cert_file, pg.client_key_file}) {
    EXPECT_TRUE(std::ifstream(file).good()) << file;
  }
  EXPECT_EQ(pg.server_name, "localhost");
  for (const auto& name : {pg.user, pg.password, pg.md5_user, pg.md5_password, pg.reject_user, pg.cert_user}) {
    EXPECT_FALSE(name.empty());
  }
}

TEST(TestServers, MariaDbGreetsWithItsHandshake) {
  ONDREL_REQUIRE_MARIADB(my);
  Socket socket(my.host, my.port);
  ASSERT_TRUE(socket.connected());
  const std::string greeting = socket.receive(512);
  ASSERT_GT(greeting.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(greeting[4]), 10u) << "protocol version 10";
  EXPECT_NE(greeting.find("MariaDB"), std::string::npos);
  // TLS on: capability bit 11 in the lower capability flags after the version, id, scramble and filler.
  const auto version_end = greeting.find('\0', 5);
  ASSERT_NE(version_end, std::string::npos);
  const std::size_t caps_at = version_end + 1 + 4 + 8 + 1;
  ASSERT_GT(greeting.size(), caps_at + 1);
  EXPECT_NE(static_cast<unsigned char>(greeting[caps_at + 1]) & 0x08, 0) << "the server offers TLS";
  for (const auto& file : {my.ca_file, my.client_cert_file, my.client_key_file}) {
    EXPECT_TRUE(std::ifstream(file).good()) << file;
  }
  EXPECT_EQ(my.server_name, "localhost");
  for (const auto& name : {my.ed25519_user, my.ed25519_password, my.tls_user, my.tls_password, my.x509_user, my.x509_password}) {
    EXPECT_FALSE(name.empty());
  }
}

}  // namespace
}  // namespace ondrel::testing
