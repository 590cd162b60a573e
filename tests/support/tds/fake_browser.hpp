#pragma once
// A scripted SQL Server Browser on UDP: records each request datagram and answers it with the
// datagrams it was given (none: it stays silent), from its own address or from another one.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/tds/fake_server.hpp"

namespace quorvane::test {

// SVR_RESP: 0x05, the size (little-endian, `size` or the text's length), the text.
RawBytes browser_reply(const std::string& text);
RawBytes browser_reply_sized(std::uint16_t size, const std::string& text);

class FakeBrowser {
 public:
  explicit FakeBrowser(const std::string& address = "127.0.0.1");
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  void answer_with(std::vector<RawBytes> datagrams) { answers_ = std::move(datagrams); }
  // Sends the answers from a socket on `address` instead, as another host could.
  void answer_from(const std::string& address) { answer_from_ = address; }
  void start();
  std::uint16_t port() const { return port_; }
  std::vector<RawBytes> requests();

 private:
  void run();
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<RawBytes> answers_;
  std::string answer_from_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<RawBytes> requests_;
};

}  // namespace quorvane::test
