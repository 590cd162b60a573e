#include "fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include "support/test_pki.hpp"

namespace mywire::test {

FakeServer::FakeServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listen_fd_, 1);
  socklen_t len = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &len);
  port_ = ntohs(address.sin_port);
}

FakeServer::~FakeServer() {
  join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (tls_ != nullptr) SSL_CTX_free(tls_);
}

void FakeServer::fail(std::string why) {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) failure_ = std::move(why);
}

bool FakeServer::read_exact(Conn& c, char* into, std::size_t n) {
  while (n > 0) {
    const long got = c.ssl != nullptr ? SSL_read(c.ssl, into, static_cast<int>(n)) : ::recv(c.fd, into, n, 0);
    if (got <= 0) return false;
    into += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool FakeServer::write_all(Conn& c, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const long put = c.ssl != nullptr ? SSL_write(c.ssl, bytes.data() + at, static_cast<int>(bytes.size() - at))
                                      : ::send(c.fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (put <= 0) return false;
    at += static_cast<std::size_t>(put);
  }
  return true;
}

FakeServer& FakeServer::send_raw(std::string bytes) {
  steps_.push_back([this, bytes](Conn& c) { return write_all(c, bytes); });
  return *this;
}

FakeServer& FakeServer::send(std::uint8_t sequence, std::string payload) {
  return send_computed(sequence, [payload](const std::vector<ClientPacket>&) { return payload; });
}

FakeServer& FakeServer::send_computed(std::uint8_t sequence,
                                      std::function<std::string(const std::vector<ClientPacket>&)> payload) {
  steps_.push_back([this, sequence, payload](Conn& c) {
    const std::string body = payload(received());
    std::string frame;
    for (int i = 0; i < 3; ++i) frame.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
    frame.push_back(static_cast<char>(sequence));
    return write_all(c, frame + body);
  });
  return *this;
}

FakeServer& FakeServer::expect(std::function<std::string(const ClientPacket&, const std::vector<ClientPacket>&)> check) {
  steps_.push_back([this, check](Conn& c) {
    char header[4];
    if (!read_exact(c, header, 4)) {
      fail("the client closed instead of sending a packet");
      return false;
    }
    const std::size_t len = static_cast<unsigned char>(header[0]) | (static_cast<unsigned char>(header[1]) << 8) |
                            (static_cast<std::size_t>(static_cast<unsigned char>(header[2])) << 16);
    ClientPacket packet;
    packet.sequence = static_cast<std::uint8_t>(header[3]);
    packet.over_tls = c.ssl != nullptr;
    packet.payload.resize(len);
    if (len > 0 && !read_exact(c, packet.payload.data(), len)) {
      fail("the client's packet was cut short");
      return false;
    }
    auto before = received();
    if (check) {
      if (auto why = check(packet, before); !why.empty()) fail(why);
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(packet));
    return true;
  });
  return *this;
}

FakeServer& FakeServer::start_tls() {
  if (tls_ == nullptr) {
    const auto& pki = ondrel::test_support::test_pki();
    tls_ = SSL_CTX_new(TLS_server_method());
    BIO* cert_bio = BIO_new_mem_buf(pki.server_cert_pem.data(), static_cast<int>(pki.server_cert_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    BIO_free(cert_bio);
    BIO* key_bio = BIO_new_mem_buf(pki.server_key_pem.data(), static_cast<int>(pki.server_key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    BIO_free(key_bio);
    SSL_CTX_use_certificate(tls_, cert);
    SSL_CTX_use_PrivateKey(tls_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  steps_.push_back([this](Conn& c) {
    c.ssl = SSL_new(tls_);
    SSL_set_fd(c.ssl, c.fd);
    if (SSL_accept(c.ssl) != 1) {
      fail("the TLS handshake with the client failed");
      return false;
    }
    return true;
  });
  return *this;
}

FakeServer& FakeServer::close_connection() {
  steps_.push_back([](Conn& c) {
    if (c.ssl != nullptr) {
      SSL_free(c.ssl);
      c.ssl = nullptr;
    }
    ::close(c.fd);
    c.fd = -1;
    return false;
  });
  return *this;
}

void FakeServer::start() { thread_ = std::thread([this] { run(); }); }

void FakeServer::run() {
  Conn c;
  c.fd = ::accept(listen_fd_, nullptr, nullptr);
  if (c.fd < 0) {
    fail("no client connected");
    return;
  }
  // Bounds every wait of the server, so a test whose client misbehaves still ends.
  timeval timeout{10, 0};
  ::setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  bool going = true;
  for (auto& step : steps_) {
    if (!(going = step(c))) break;
  }
  if (c.fd >= 0) {
    // Stay silent until the client closes its end (or the timeout passes).
    char sink[4096];
    for (;;) {
      const long got = c.ssl != nullptr ? SSL_read(c.ssl, sink, sizeof sink) : ::recv(c.fd, sink, sizeof sink, 0);
      if (got <= 0) break;
    }
    if (c.ssl != nullptr) SSL_free(c.ssl);
    ::close(c.fd);
  }
}

void FakeServer::join() {
  if (thread_.joinable()) thread_.join();
}

std::vector<ClientPacket> FakeServer::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string FakeServer::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace mywire::test
