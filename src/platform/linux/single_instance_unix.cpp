// The running instance listens on a Unix domain socket in an owner-only folder of the user's
// runtime folder. A lock file decides which start is the running instance, so that two starts at
// the same moment cannot both listen; the socket itself only carries the hand-over.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/single_instance.hpp"
#include "base/status_macros.hpp"

namespace ondrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds peer_read_limit{2000};
constexpr std::chrono::milliseconds retry_pause{20};

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A folder only this user can enter: created with mode 0700, or an existing one that is a real
// folder (not a link), owned by this user and closed to everyone else.
Expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected(system_error("cannot create " + dir.string()));
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return Unexpected(system_error("cannot inspect " + dir.string()));
  if (!S_ISDIR(info.st_mode)) return Unexpected(dir.string() + " is not a folder");
  if (info.st_uid != ::geteuid()) return Unexpected(dir.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0) return Unexpected(dir.string() + " is open to other users");
  return {};
}

Expected<std::filesystem::path, std::string> instance_dir(const SingleInstanceOptions& options) {
  std::filesystem::path base = options.runtime_dir;
  if (base.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
      base = runtime;
    } else {
      // Without a runtime folder, a private folder of our own in the temporary folder.
      const char* tmp = std::getenv("TMPDIR");
      base = std::filesystem::path(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") /
             (options.app_identifier + "-" + std::to_string(::geteuid()));
    }
  }
  ONDREL_RETURN_IF_ERROR(ensure_private_dir(base));
  auto dir = base / options.app_identifier;
  ONDREL_RETURN_IF_ERROR(ensure_private_dir(dir));
  return dir;
}

Expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return Unexpected("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::geteuid();
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    const auto written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Message bytes kept for a handler that is not installed yet; later messages are dropped.
constexpr std::size_t kept_before_handler_bytes = 16u << 20;
// Hand-overs read at the same time; a new connection beyond them pushes the oldest out.
constexpr std::size_t max_peers = 16;

// A connected peer whose message is still arriving.
struct Peer {
  Fd fd;
  std::string received;
  Clock::time_point deadline;
};

std::size_t message_bytes(const InstanceMessage& message) {
  std::size_t bytes = message.working_dir.size();
  for (const auto& arg : message.args) bytes += arg.size();
  return bytes;
}

class UnixSingleInstanceGuard final : public SingleInstanceGuard {
 public:
  UnixSingleInstanceGuard(Fd lock, Fd listener, Fd wake, std::filesystem::path socket_path)
      : lock_(std::move(lock)), listener_(std::move(listener)), wake_(std::move(wake)),
        socket_path_(std::move(socket_path)) {
    thread_ = std::thread([this] { listen_loop(); });
  }

  ~UnixSingleInstanceGuard() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof(one));
    thread_.join();
    // Still under the lock: no later start can have bound the path yet.
    ::unlink(socket_path_.c_str());
  }

  void set_handler(Handler handler) override {
    std::lock_guard lock(delivery_);
    handler_ = std::move(handler);
    while (!pending_.empty() && handler_) {
      auto message = std::move(pending_.front());
      pending_.pop_front();
      handler_(std::move(message));
    }
    pending_bytes_ = 0;
  }

 private:
  // Every peer is read as its bytes arrive, each with its own deadline, so a peer that says
  // nothing holds up nobody but itself.
  void listen_loop() {
    std::vector<Peer> peers;
    for (;;) {
      std::vector<pollfd> entries = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      auto soonest = Clock::time_point::max();
      for (const auto& peer : peers) {
        entries.push_back({peer.fd.get(), POLLIN, 0});
        soonest = std::min(soonest, peer.deadline);
      }
      int timeout = -1;
      if (!peers.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        timeout = static_cast<int>(std::max<std::int64_t>(0, left) + 1);
      }
      const int ready = ::poll(entries.data(), entries.size(), timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      const auto now = Clock::now();
      std::vector<Peer> still;
      for (std::size_t i = 0; i < peers.size(); ++i) {
        Peer& peer = peers[i];
        if (entries[i + 2].revents != 0 && !serve(peer)) continue;  // done or dropped
        if (now >= peer.deadline) continue;
        still.push_back(std::move(peer));
      }
      peers = std::move(still);
      if ((entries[0].revents & POLLIN) != 0) accept_all(peers, now);
    }
  }

  void accept_all(std::vector<Peer>& peers, Clock::time_point now) {
    for (;;) {
      Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!peer.valid()) return;
      if (!peer_is_same_user(peer.get())) continue;
      if (peers.size() >= max_peers) {
        auto oldest = std::min_element(peers.begin(), peers.end(),
                                       [](const Peer& a, const Peer& b) { return a.deadline < b.deadline; });
        peers.erase(oldest);
      }
      peers.push_back(Peer{std::move(peer), {}, now + peer_read_limit});
    }
  }

  // Reads what the peer sent; false when the peer is done with (its message taken, or dropped).
  bool serve(Peer& peer) {
    char buffer[4096];
    for (;;) {
      const auto count = ::recv(peer.fd.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
      if (count < 0) return errno == EINTR || errno == EAGAIN;
      if (count == 0) return false;  // ended before a whole message
      peer.received.append(buffer, static_cast<std::size_t>(count));
      auto decoded = decode_instance_message(peer.received);
      if (!decoded) return false;
      if (*decoded) {
        deliver(std::move(**decoded));
        const char ack = instance_message_ack;
        // The acknowledgement fits any socket buffer; the peer is waiting for it.
        [[maybe_unused]] auto sent = ::send(peer.fd.get(), &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        return false;
      }
    }
  }

  void deliver(InstanceMessage message) {
    std::lock_guard lock(delivery_);
    if (handler_) {
      handler_(std::move(message));
      return;
    }
    const std::size_t bytes = message_bytes(message);
    if (pending_bytes_ + bytes > kept_before_handler_bytes) return;
    pending_bytes_ += bytes;
    pending_.push_back(std::move(message));
  }

  Fd lock_;
  Fd listener_;
  Fd wake_;
  std::filesystem::path socket_path_;
  std::mutex delivery_;
  Handler handler_;
  std::deque<InstanceMessage> pending_;
  std::size_t pending_bytes_ = 0;
  std::thread thread_;
};

Expected<std::unique_ptr<SingleInstanceGuard>, std::string> listen_as_instance(Fd lock,
                                                                               const std::filesystem::path& path) {
  ONDREL_ASSIGN_OR_RETURN(auto address, socket_address(path));
  // A socket left by an instance that ended without cleaning up; we hold the lock, so it is stale.
  ::unlink(path.c_str());
  // Non-blocking: the listener takes every waiting connection in turn and must not stop at the last.
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid()) return Unexpected(system_error("cannot create the instance socket"));
  const mode_t old_mask = ::umask(077);
  const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(sockaddr_un));
  ::umask(old_mask);
  if (bound != 0) return Unexpected(system_error("cannot bind " + path.string()));
  if (::listen(listener.get(), SOMAXCONN) != 0) return Unexpected(system_error("cannot listen on " + path.string()));
  Fd wake(::eventfd(0, EFD_CLOEXEC));
  if (!wake.valid()) return Unexpected(system_error("cannot create the instance wake-up"));
  return std::unique_ptr<SingleInstanceGuard>(
      new UnixSingleInstanceGuard(std::move(lock), std::move(listener), std::move(wake), path));
}

enum class Handover { delivered, no_instance, failed };

Handover hand_over(const std::filesystem::path& path, const std::string& bytes, Clock::time_point deadline) {
  auto address = socket_address(path);
  if (!address) return Handover::failed;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return Handover::failed;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
    return (errno == ENOENT || errno == ECONNREFUSED) ? Handover::no_instance : Handover::failed;
  }
  // Never hand our arguments to a listener of another user.
  if (!peer_is_same_user(fd.get())) return Handover::failed;
  if (!write_all(fd.get(), bytes, deadline)) return Handover::failed;
  ::shutdown(fd.get(), SHUT_WR);
  if (!wait_ready(fd.get(), POLLIN, deadline)) return Handover::failed;
  char ack = 0;
  if (::recv(fd.get(), &ack, 1, 0) != 1 || ack != instance_message_ack) return Handover::failed;
  return Handover::delivered;
}

}  // namespace

Expected<SingleInstanceClaim, std::string> claim_single_instance(const SingleInstanceOptions& options,
                                                                 const InstanceMessage& self) {
  ONDREL_ASSIGN_OR_RETURN(auto dir, instance_dir(options));
  const auto lock_path = dir / "instance.lock";
  const auto socket_path = dir / "instance.sock";
  std::size_t left_out = 0;
  ONDREL_ASSIGN_OR_RETURN(auto bytes, encode_instance_message(fit_instance_message(self, left_out)));

  const auto deadline = Clock::now() + options.connect_deadline;
  for (;;) {
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return Unexpected(system_error("cannot open " + lock_path.string()));
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      ONDREL_ASSIGN_OR_RETURN(auto guard, listen_as_instance(std::move(lock), socket_path));
      return SingleInstanceClaim{std::move(guard), 0};
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return Unexpected(system_error("cannot lock " + lock_path.string()));

    // Another start holds the lock: it runs, or it is about to listen.
    switch (hand_over(socket_path, bytes, deadline)) {
      case Handover::delivered:
        return SingleInstanceClaim{nullptr, left_out};
      case Handover::failed:
        return Unexpected("the running instance did not take over the start at " + socket_path.string());
      case Handover::no_instance:
        break;
    }
    if (Clock::now() >= deadline) {
      return Unexpected("the running instance did not answer at " + socket_path.string());
    }
    std::this_thread::sleep_for(retry_pause);
  }
}

}  // namespace ondrel::platform
