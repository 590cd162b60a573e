#pragma once
// Which runtime the calling thread belongs to (a worker or a blocking-pool thread of it).

namespace ondrel::runtime {

class Runtime;

// The runtime current on this thread, or null on a plain thread.
Runtime* current_runtime() noexcept;

// Makes a runtime current for the lifetime of the scope (restoring the previous one after).
class CurrentRuntimeScope {
 public:
  explicit CurrentRuntimeScope(Runtime* runtime) noexcept;
  ~CurrentRuntimeScope();
  CurrentRuntimeScope(const CurrentRuntimeScope&) = delete;
  CurrentRuntimeScope& operator=(const CurrentRuntimeScope&) = delete;

 private:
  Runtime* previous_;
};

}  // namespace ondrel::runtime
