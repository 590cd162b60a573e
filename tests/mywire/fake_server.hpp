#pragma once
// A scripted MySQL server for tests: listens on 127.0.0.1, accepts one connection and runs its
// script (send packets, read the client's packets, switch to TLS, close or stay silent). Each step
// may look at what the client sent before, so authentication is checked the way a server checks it.

#include <openssl/ssl.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mywire::test {

struct ClientPacket {
  std::uint8_t sequence = 0;
  std::string payload;
  bool over_tls = false;
};

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Raw bytes, exactly as given.
  FakeServer& send_raw(std::string bytes);
  FakeServer& send(std::uint8_t sequence, std::string payload);
  // A packet whose payload is computed from what the client sent so far.
  FakeServer& send_computed(std::uint8_t sequence, std::function<std::string(const std::vector<ClientPacket>&)> payload);
  // Reads one packet of the client; `check` (optional) says what is wrong with it, or "".
  FakeServer& expect(std::function<std::string(const ClientPacket&, const std::vector<ClientPacket>&)> check = {});
  FakeServer& start_tls();
  FakeServer& close_connection();

  void start();
  std::uint16_t port() const { return port_; }
  // Waits until the script has run and the client has closed its end (or 10 seconds of silence).
  void join();
  std::vector<ClientPacket> received();
  std::string failure();

 private:
  struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
  };
  bool read_exact(Conn& c, char* into, std::size_t n);
  bool write_all(Conn& c, const std::string& bytes);
  void run();
  void fail(std::string why);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::function<bool(Conn&)>> steps_;
  SSL_CTX* tls_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<ClientPacket> received_;
  std::string failure_;
};

}  // namespace mywire::test
