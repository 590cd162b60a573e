#pragma once
// A scripted TDS server for tests: listens on 127.0.0.1, accepts one connection and runs its
// script: read the client's messages, answer with token streams cut into packets, pause, close,
// and run an OpenSSL server handshake inside PRELOGIN packets or bare (TDS 8.0 strict).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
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
};

// One packet of a server response; `status` 0x01 ends the message.
RawBytes tds_packet(const RawBytes& payload, std::uint8_t status = 0x01, std::uint8_t type = 0x04);

class FakeTdsServer {
 public:
  FakeTdsServer();
  ~FakeTdsServer();
  FakeTdsServer(const FakeTdsServer&) = delete;
  FakeTdsServer& operator=(const FakeTdsServer&) = delete;

  // Script steps, run in order once a client connects.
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
  std::uint16_t port() const { return port_; }
  // Waits for the script to finish and the client to close; then the records are final.
  void join();
  std::vector<ReceivedMessage> received();
  // Bytes the client sent after the script had ended.
  std::size_t extra_bytes();
  std::string failure();
  // The client closed its end after the script (rather than leaving it open until the wait ran out).
  bool client_closed();

 private:
  void run();
  struct Conn;
  bool read_exact(Conn& c, std::uint8_t* into, std::size_t n);
  bool write_all(Conn& c, const RawBytes& bytes);
  bool run_tls(Conn& c, bool framing);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::function<bool(Conn&)>> steps_;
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
  bool closed_by_script_ = false;
  bool client_closed_ = false;
};

}  // namespace quorvane::test
