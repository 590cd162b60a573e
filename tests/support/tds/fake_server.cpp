#include "support/tds/fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

#include "support/test_pki.hpp"

namespace quorvane::test {
namespace {

constexpr int kWaitMs = 10000;

bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kWaitMs) > 0;
}

bool write_fd(int fd, const RawBytes& bytes) {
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

namespace {

// A TCP socket listening on address:port (port 0: one the system picks); -1 when that fails.
int listen_on(const std::string& address, std::uint16_t port, std::uint16_t& bound_port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  bound_port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

FakeTdsServer::FakeTdsServer(const std::string& address, std::uint16_t port) : address_(address) {
  listen_fd_ = listen_on(address, port, port_);
  if (listen_fd_ < 0) failure_ = "cannot listen on " + address + ":" + std::to_string(port);
}

FakeTdsServer::~FakeTdsServer() {
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

struct FakeTdsServer::Conn {
  int fd = -1;
  std::size_t index = 0;
  bool closed_by_script = false;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;  // memory BIOs; set while TLS is on
  ~Conn() { drop_tls(); }
  void drop_tls() {
    if (ssl != nullptr) SSL_free(ssl);
    if (ctx != nullptr) SSL_CTX_free(ctx);
    ssl = nullptr;
    ctx = nullptr;
  }
  bool raw_read_exact(std::uint8_t* into, std::size_t n) {
    std::size_t at = 0;
    while (at < n) {
      if (!wait_readable(fd)) return false;
      const ssize_t got = ::recv(fd, into + at, n - at, 0);
      if (got <= 0) return false;
      at += static_cast<std::size_t>(got);
    }
    return true;
  }
  // Everything OpenSSL has written, taken out of its output BIO.
  RawBytes take_output() {
    RawBytes out(BIO_ctrl_pending(SSL_get_wbio(ssl)));
    if (!out.empty()) BIO_read(SSL_get_wbio(ssl), out.data(), static_cast<int>(out.size()));
    return out;
  }
  bool feed_raw() {
    std::uint8_t buf[4096];
    if (!wait_readable(fd)) return false;
    const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    if (got <= 0) return false;
    BIO_write(SSL_get_rbio(ssl), buf, static_cast<int>(got));
    return true;
  }
};

bool FakeTdsServer::read_exact(Conn& c, std::uint8_t* into, std::size_t n) {
  if (c.ssl == nullptr) return c.raw_read_exact(into, n);
  std::size_t at = 0;
  while (at < n) {
    const int r = SSL_read(c.ssl, into + at, static_cast<int>(n - at));
    if (r > 0) {
      at += static_cast<std::size_t>(r);
      continue;
    }
    if (SSL_get_error(c.ssl, r) != SSL_ERROR_WANT_READ || !c.feed_raw()) return false;
  }
  return true;
}

bool FakeTdsServer::write_all(Conn& c, const RawBytes& bytes) {
  if (c.ssl == nullptr) return write_fd(c.fd, bytes);
  if (!bytes.empty() && SSL_write(c.ssl, bytes.data(), static_cast<int>(bytes.size())) <= 0) return false;
  return write_fd(c.fd, c.take_output());
}

namespace {
int select_tds8(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned inlen, void*) {
  static const unsigned char tds8[] = {7, 't', 'd', 's', '/', '8', '.', '0'};
  unsigned char* selected = nullptr;
  if (SSL_select_next_proto(&selected, outlen, tds8, sizeof tds8, in, inlen) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;
  }
  *out = selected;
  return SSL_TLSEXT_ERR_OK;
}
}  // namespace

bool FakeTdsServer::run_tls(Conn& c, bool framing) {
  const auto& pki = ondrel::test_support::test_pki();
  c.ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_num_tickets(c.ctx, 0);
  if (max_tls12_) SSL_CTX_set_max_proto_version(c.ctx, TLS1_2_VERSION);  // no post-handshake bytes that a downgraded client would see
  const std::string cert_pem = server_cert_pem_.empty() ? pki.server_cert_pem : server_cert_pem_;
  BIO* cb = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  BIO_free(cb);
  BIO* kb = BIO_new_mem_buf(pki.server_key_pem.data(), static_cast<int>(pki.server_key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  BIO_free(kb);
  SSL_CTX_use_certificate(c.ctx, cert);
  SSL_CTX_use_PrivateKey(c.ctx, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  if (require_client_cert_) {
    BIO* ab = BIO_new_mem_buf(pki.ca_cert_pem.data(), static_cast<int>(pki.ca_cert_pem.size()));
    X509* ca = PEM_read_bio_X509(ab, nullptr, nullptr, nullptr);
    BIO_free(ab);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(c.ctx), ca);
    X509_free(ca);
    SSL_CTX_set_verify(c.ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  SSL_CTX_set_alpn_select_cb(c.ctx, select_tds8, nullptr);
  c.ssl = SSL_new(c.ctx);
  SSL_set_bio(c.ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  SSL_set_accept_state(c.ssl);
  for (;;) {
    const int r = SSL_do_handshake(c.ssl);
    RawBytes out = c.take_output();
    if (!out.empty() && framing && split_flights_ && out.size() > 1) {
      const RawBytes first(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2));
      const RawBytes second(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2), out.end());
      RawBytes both = tds_packet(first, 0x00, 0x12);
      const RawBytes tail = tds_packet(second, 0x01, 0x12);
      both.insert(both.end(), tail.begin(), tail.end());
      if (!write_fd(c.fd, both)) return false;
    } else if (!out.empty() && !write_fd(c.fd, framing ? tds_packet(out, 0x01, 0x12) : out)) {
      return false;
    }
    if (r == 1) break;
    if (SSL_get_error(c.ssl, r) != SSL_ERROR_WANT_READ) {
      char buf[256];
      ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
      {
        std::lock_guard lock(mutex_);
        tls_.error = buf;
      }
      set_failure(std::string("TLS handshake failed: ") + buf);
      return false;
    }
    if (!framing) {
      if (!c.feed_raw()) return false;
      continue;
    }
    RawBytes header(8);
    if (!c.raw_read_exact(header.data(), 8)) return false;
    const std::size_t len = (header[2] << 8) | header[3];
    RawBytes packet = header;
    packet.resize(std::max<std::size_t>(len, 8));
    if (len > 8 && !c.raw_read_exact(packet.data() + 8, len - 8)) return false;
    {
      std::lock_guard lock(mutex_);
      tls_.flight_packets.push_back(packet);
    }
    if (header[0] != 0x12) {
      set_failure("a packet other than PRELOGIN during the TLS handshake");
      return false;
    }
    BIO_write(SSL_get_rbio(c.ssl), packet.data() + 8, static_cast<int>(packet.size() - 8));
  }
  std::lock_guard lock(mutex_);
  tls_.handshake_done = true;
  tls_.version = SSL_get_version(c.ssl);
  if (const char* sni = SSL_get_servername(c.ssl, TLSEXT_NAMETYPE_host_name)) tls_.sni = sni;
  const unsigned char* alpn = nullptr;
  unsigned alpn_len = 0;
  SSL_get0_alpn_selected(c.ssl, &alpn, &alpn_len);
  tls_.alpn_selected.assign(reinterpret_cast<const char*>(alpn), alpn_len);
  if (X509* peer = SSL_get1_peer_certificate(c.ssl)) {
    tls_.client_certificate = true;
    X509_free(peer);
  }
  return true;
}

FakeTdsServer& FakeTdsServer::tls_handshake(bool prelogin_framing) {
  scripts_.back().push_back([this, prelogin_framing](Conn& c) { return run_tls(c, prelogin_framing); });
  return *this;
}

FakeTdsServer& FakeTdsServer::tls_off() {
  scripts_.back().push_back([](Conn& c) {
    c.drop_tls();
    return true;
  });
  return *this;
}

FakeTdsServer::TlsRecord FakeTdsServer::tls_record() {
  std::lock_guard lock(mutex_);
  return tls_;
}

std::optional<ReceivedMessage> FakeTdsServer::read_message(Conn& c) {
  ReceivedMessage msg;
  msg.over_tls = c.ssl != nullptr;
  msg.connection = c.index;
  for (;;) {
    RawBytes header(8);
    if (!read_exact(c, header.data(), 8)) return std::nullopt;
    const std::size_t len = (header[2] << 8) | header[3];
    RawBytes packet = header;
    packet.resize(std::max<std::size_t>(len, 8));
    if (len > 8 && !read_exact(c, packet.data() + 8, len - 8)) return std::nullopt;
    msg.type = header[0];
    msg.payload.insert(msg.payload.end(), packet.begin() + 8, packet.end());
    msg.packets.push_back(packet);
    if (header[1] & 0x01) break;
  }
  std::lock_guard lock(mutex_);
  received_.push_back(msg);
  return msg;
}

FakeTdsServer& FakeTdsServer::expect_message() {
  scripts_.back().push_back([this](Conn& c) {
    if (read_message(c)) return true;
    set_failure("the client sent no message");
    return false;
  });
  return *this;
}

class FakeTdsServer::ConnIo final : public ServerIo {
 public:
  ConnIo(FakeTdsServer& server, Conn& conn) : server_(server), conn_(conn) {}
  bool respond(const RawBytes& payload) override {
    RawBytes wire;
    std::size_t at = 0;
    do {
      const std::size_t n = std::min<std::size_t>(4088, payload.size() - at);
      const RawBytes piece(payload.begin() + static_cast<std::ptrdiff_t>(at),
                           payload.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
      const RawBytes p = tds_packet(piece, at == payload.size() ? 0x01 : 0x00);
      wire.insert(wire.end(), p.begin(), p.end());
    } while (at < payload.size());
    return server_.write_all(conn_, wire);
  }
  bool send_raw(const RawBytes& bytes) override { return server_.write_all(conn_, bytes); }
  std::optional<ReceivedMessage> next_message() override { return server_.read_message(conn_); }
  void close() override {
    ::shutdown(conn_.fd, SHUT_RDWR);
    conn_.closed_by_script = true;
  }

 private:
  FakeTdsServer& server_;
  Conn& conn_;
};

FakeTdsServer& FakeTdsServer::serve(Handler handler) {
  scripts_.back().push_back([this, handler = std::move(handler)](Conn& c) {
    ConnIo io(*this, c);
    while (auto message = read_message(c)) {
      if (!handler(io, *message)) break;
    }
    return true;
  });
  return *this;
}

FakeTdsServer& FakeTdsServer::next_connection() {
  scripts_.emplace_back();
  return *this;
}

void FakeTdsServer::set_failure(std::string text) {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) failure_ = std::move(text);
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
  scripts_.back().push_back([this, bytes](Conn& c) { return write_all(c, bytes); });
  return *this;
}

FakeTdsServer& FakeTdsServer::pause(std::chrono::milliseconds how_long) {
  scripts_.back().push_back([how_long](Conn&) {
    std::this_thread::sleep_for(how_long);
    return true;
  });
  return *this;
}

FakeTdsServer& FakeTdsServer::close_connection() {
  scripts_.back().push_back([](Conn& c) {
    ::shutdown(c.fd, SHUT_RDWR);
    c.closed_by_script = true;
    return true;
  });
  return *this;
}

void FakeTdsServer::start() {
  thread_ = std::thread([this] { run(); });
}

void FakeTdsServer::run() {
  for (std::size_t index = 0; index < scripts_.size(); ++index) {
    if (!wait_readable(listen_fd_)) {
      set_failure(index == 0 ? "no client connected" : "connection " + std::to_string(index) + " was not made");
      return;
    }
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    {
      std::lock_guard lock(mutex_);
      ++accepted_;
      client_closed_ = false;
    }
    Conn conn;
    conn.fd = fd;
    conn.index = index;
    for (auto& step : scripts_[index]) {
      if (!step(conn)) break;
    }
    if (!conn.closed_by_script) {
      // Count whatever the client still sends until it closes.
      std::uint8_t buf[4096];
      while (wait_readable(fd)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
          std::lock_guard lock(mutex_);
          client_closed_ = true;
          break;
        }
        std::lock_guard lock(mutex_);
        extra_bytes_ += static_cast<std::size_t>(n);
      }
    }
    ::close(fd);
  }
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

bool FakeTdsServer::client_closed() {
  std::lock_guard lock(mutex_);
  return client_closed_;
}

std::size_t FakeTdsServer::connections_accepted() {
  std::lock_guard lock(mutex_);
  return accepted_;
}

SilentListener::SilentListener(const std::string& address, std::uint16_t port) {
  fd_ = listen_on(address, port, port_);
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FakeTdsServer::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace quorvane::test
