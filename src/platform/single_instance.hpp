#pragma once
// One desktop instance per user. The first start claims the instance and listens; a later start
// hands its arguments and working folder to it and then ends. Only processes of the same user can
// reach the running instance.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/expected.hpp"
#include "platform/instance_message.hpp"

namespace ondrel::platform {

// Held by the running instance for as long as it runs; dropping it stops listening.
class SingleInstanceGuard {
 public:
  using Handler = std::function<void(InstanceMessage)>;

  virtual ~SingleInstanceGuard() = default;
  // Messages go to `handler` on the listener's own thread; those that arrived before a handler was
  // installed are delivered to it at once, in arrival order.
  virtual void set_handler(Handler handler) = 0;
};

struct SingleInstanceOptions {
  std::string app_identifier;          // names the per-user folder of the instance socket
  std::filesystem::path runtime_dir;   // empty: the user's runtime folder
  // How long a later start keeps trying to reach an instance that is still starting.
  std::chrono::milliseconds connect_deadline{5000};
};

struct SingleInstanceClaim {
  std::unique_ptr<SingleInstanceGuard> guard;  // set when this process is the running instance
  // Arguments that did not fit in the hand-over (see fit_instance_message) and were not handed on.
  std::size_t arguments_left_out = 0;
  bool forwarded() const { return guard == nullptr; }
};

// Claims the instance, or hands `self` to the running one (the claim then holds no guard). What is
// handed over is cut to the message limits, so any start can be handed over.
Expected<SingleInstanceClaim, std::string> claim_single_instance(const SingleInstanceOptions& options,
                                                                 const InstanceMessage& self);

}  // namespace ondrel::platform
