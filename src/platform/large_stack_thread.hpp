#pragma once
// Running one job on a fresh thread with a stack of a given size, and waiting for it.

#include <cstddef>
#include <functional>
#include <string>

#include "base/expected.hpp"

namespace ondrel::platform {

// Runs `job` on a new thread with a stack of `stack_bytes` and returns once it has ended. Fails
// only when the thread cannot be created.
Expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& job);

}  // namespace ondrel::platform
