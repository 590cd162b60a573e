#include "core/runtime/deadline.hpp"

#include <algorithm>

namespace ondrel::runtime {

int effective_timeout_multiplier(int multiplier) noexcept {
  if (multiplier == 0) return 1;
  return std::clamp(multiplier, 1, 4);
}

Deadline command_deadline(Clock::duration base, int multiplier) noexcept {
  return Deadline::after(base * effective_timeout_multiplier(multiplier));
}

}  // namespace ondrel::runtime
