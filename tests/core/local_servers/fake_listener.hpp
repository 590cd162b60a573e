#pragma once
// A stand-in for a database server on a loopback port, run on the test's own io_context: it
// accepts connections, reads the request it expects, and then answers, stays silent, sends its
// answer and stalls, or closes. It records what it received so a test can check that the probe
// sent nothing beyond its one handshake request.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

namespace ondrel::local_servers::testing {

using Bytes = std::vector<std::uint8_t>;

enum class Behaviour {
  answer,         // read the request, write the answer, read on until the client closes
  answer_and_close,  // read the request, write the answer (perhaps only part of one) and close
  silent,         // accept and send nothing
  close_at_once,  // accept and close
  stall,          // read the request, write the answer (perhaps only part of one), then hold on
};

// Owned by a shared pointer: its coroutines keep it alive until they have unwound after stop().
class FakeListener : public std::enable_shared_from_this<FakeListener> {
 public:
  static std::shared_ptr<FakeListener> make(asio::any_io_executor executor, asio::ip::address address,
                                            std::size_t request_length, Bytes answer,
                                            Behaviour behaviour = Behaviour::answer) {
    std::shared_ptr<FakeListener> listener(
        new FakeListener(executor, address, request_length, std::move(answer), behaviour));
    asio::co_spawn(executor, accept_loop(listener), asio::detached);
    return listener;
  }

  std::uint16_t port() const { return port_; }
  std::size_t accepted() const { return accepted_; }
  // Every byte received on every connection, in order.
  const Bytes& received() const { return received_; }

  // Holds the answer back until open_gate() is called.
  void hold_answer() { gated_ = true; }
  void open_gate() {
    gated_ = false;
    gate_.cancel();
  }
  // Runs once the answer has been written.
  void on_answered(std::function<void()> callback) { on_answered_ = std::move(callback); }

  // Closes the listener and every connection it holds, so the test's io_context can run out.
  void stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    for (auto& socket : connections_) socket->close(ignored);
    open_gate();
  }

 private:
  FakeListener(asio::any_io_executor executor, asio::ip::address address, std::size_t request_length, Bytes answer,
               Behaviour behaviour)
      : executor_(executor),
        acceptor_(executor, asio::ip::tcp::endpoint(address, 0)),
        request_length_(request_length),
        answer_(std::move(answer)),
        behaviour_(behaviour),
        gate_(executor),
        port_(acceptor_.local_endpoint().port()) {}

  static asio::awaitable<void> accept_loop(std::shared_ptr<FakeListener> self) {
    for (;;) {
      asio::error_code error;
      auto token = asio::redirect_error(asio::use_awaitable, error);
      asio::ip::tcp::socket socket = co_await self->acceptor_.async_accept(token);
      if (error) co_return;
      ++self->accepted_;
      auto shared = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
      self->connections_.push_back(shared);
      asio::co_spawn(self->executor_, serve(self, shared), asio::detached);
    }
  }

  static asio::awaitable<void> serve(std::shared_ptr<FakeListener> self, std::shared_ptr<asio::ip::tcp::socket> socket) {
    asio::error_code error;
    auto token = asio::redirect_error(asio::use_awaitable, error);
    const Behaviour behaviour = self->behaviour_;
    if (behaviour == Behaviour::close_at_once) {
      socket->close(error);
      co_return;
    }
    if (behaviour != Behaviour::silent && self->request_length_ > 0) {
      Bytes request(self->request_length_);
      co_await asio::async_read(*socket, asio::buffer(request), token);
      if (error) co_return;
      self->received_.insert(self->received_.end(), request.begin(), request.end());
    }
    if (behaviour == Behaviour::answer || behaviour == Behaviour::answer_and_close || behaviour == Behaviour::stall) {
      while (self->gated_) {
        self->gate_.expires_at(asio::steady_timer::time_point::max());
        co_await self->gate_.async_wait(token);
      }
      co_await asio::async_write(*socket, asio::buffer(self->answer_), token);
      if (error) co_return;
      if (self->on_answered_) self->on_answered_();
    }
    if (behaviour == Behaviour::stall) co_return;  // the socket stays open until stop()
    if (behaviour == Behaviour::answer_and_close) {
      socket->close(error);
      co_return;
    }
    for (;;) {
      std::array<std::uint8_t, 256> more{};
      const std::size_t n = co_await socket->async_read_some(asio::buffer(more), token);
      if (error) co_return;
      self->received_.insert(self->received_.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }

  asio::any_io_executor executor_;
  asio::ip::tcp::acceptor acceptor_;
  std::size_t request_length_;
  Bytes answer_;
  Behaviour behaviour_;
  asio::steady_timer gate_;
  std::uint16_t port_;
  bool gated_ = false;
  std::function<void()> on_answered_;
  std::vector<std::shared_ptr<asio::ip::tcp::socket>> connections_;
  std::size_t accepted_ = 0;
  Bytes received_;
};

}  // namespace ondrel::local_servers::testing
