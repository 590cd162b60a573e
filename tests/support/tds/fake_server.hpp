#pragma once
// A scripted TDS server for tests: listens on a loopback address, accepts connections one after
// another and runs one script per connection: read the client's messages, answer with token
// streams cut into packets, close, run an OpenSSL server handshake inside PRELOGIN packets or bare
// (TDS 8.0 strict), or hand every message to a handler until the client goes away.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::test {

using RawBytes = std::vector<std::uint8_t>;

struct ReceivedMessage {
  std::uint8_t type = 0;
  bool over_tls = false;              // arrived inside TLS
  RawBytes payload;                   // the payloads of its packets joined
  std::vector<RawBytes> packets;      // each packet as it arrived, header included
  std::size_t connection = 0;         // which accepted connection, from 0
};

// One packet of a server response; `status` 0x01 ends the message.
RawBytes tds_packet(const RawBytes& payload, std::uint8_t status = 0x01, std::uint8_t type = 0x04);

// The connection a handler answers on (FakeTdsServer::serve).
class ServerIo {
 public:
  virtual ~ServerIo() = default;
  // A response message, cut into packets of at most 4088 payload bytes.
  virtual bool respond(const RawBytes& payload) = 0;
  virtual bool send_raw(const RawBytes& bytes) = 0;
  // The client's next message; none when it closed or sent nothing within the wait.
  virtual std::optional<ReceivedMessage> next_message() = 0;
  // Closes the connection, as a server that goes away.
  virtual void close() = 0;
};

class FakeTdsServer {
 public:
  explicit FakeTdsServer(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  ~FakeTdsServer();
  FakeTdsServer(const FakeTdsServer&) = delete;
  FakeTdsServer& operator=(const FakeTdsServer&) = delete;

  // Script steps, run in order once a client connects; next_connection() starts the script of the
  // connection accepted after it.
  FakeTdsServer& next_connection();
  FakeTdsServer& expect_message();
  // A response message: the payload cut into packets of the given payload sizes (the last size
  // repeats), the last one marked end of message.
  FakeTdsServer& respond(const RawBytes& payload, std::size_t packet_payload = 4088);
  FakeTdsServer& respond_in_pieces(const RawBytes& payload, const std::vector<std::size_t>& piece_sizes);
  FakeTdsServer& send_raw(const RawBytes& bytes);
  FakeTdsServer& pause(std::chrono::milliseconds how_long);
  FakeTdsServer& close_connection();
  // Server side of TLS: inside PRELOGIN packets, or bare from the first byte (strict).
  FakeTdsServer& tls_handshake(bool prelogin_framing);
  // Drops TLS without an alert and goes on in plain TCP (login-only encryption).
  FakeTdsServer& tls_off();
  // Every further message goes to `handler` until the client closes or the handler answers false.
  using Handler = std::function<bool(ServerIo& io, const ReceivedMessage& message)>;
  FakeTdsServer& serve(Handler handler);

  // The TLS server asks for a client certificate and verifies it against the test CA.
  void require_client_certificate() { require_client_cert_ = true; }
  void use_certificate(std::string cert_pem) { server_cert_pem_ = std::move(cert_pem); }
  // Each server flight goes out as two PRELOGIN packets (the first without end of message).
  void split_flights() { split_flights_ = true; }
  // Caps the server at TLS 1.2, whose last server flight arrives after the client's Finished.
  void max_tls12() { max_tls12_ = true; }
  struct TlsRecord {
    bool handshake_done = false;
    std::string sni;
    std::string alpn_selected;
    bool client_certificate = false;
    std::vector<RawBytes> flight_packets;  // PRELOGIN packets that carried the client's flights
    std::string error;
    std::string version;
  };
  TlsRecord tls_record();

  void start();
  const std::string& address() const { return address_; }
  std::uint16_t port() const { return port_; }
  // Waits for every script to finish and each client to close; then the records are final.
  void join();
  std::vector<ReceivedMessage> received();
  // Bytes the client sent after a script had ended.
  std::size_t extra_bytes();
  std::string failure();
  // The client closed its end after the script (rather than leaving it open until the wait ran out).
  bool client_closed();
  std::size_t connections_accepted();

 private:
  void run();
  struct Conn;
  class ConnIo;
  bool read_exact(Conn& c, std::uint8_t* into, std::size_t n);
  bool write_all(Conn& c, const RawBytes& bytes);
  bool run_tls(Conn& c, bool framing);
  std::optional<ReceivedMessage> read_message(Conn& c);
  void set_failure(std::string text);

  std::string address_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::vector<std::function<bool(Conn&)>>> scripts_{1};
  bool require_client_cert_ = false;
  bool split_flights_ = false;
  bool max_tls12_ = false;
  std::string server_cert_pem_;
  TlsRecord tls_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<ReceivedMessage> received_;
  std::size_t extra_bytes_ = 0;
  std::string failure_;
  bool client_closed_ = false;
  std::size_t accepted_ = 0;
};

// A listening socket that never accepts: the kernel completes the TCP handshake into its backlog
// and then nothing ever answers. Stands in for a server that stalls before the pre-login answer.
class SilentListener {
 public:
  explicit SilentListener(const std::string& address, std::uint16_t port = 0);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace quorvane::test
