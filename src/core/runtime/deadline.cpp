#include "core/runtime/deadline.hpp"

#include <algorithm>

namespace ondrel::runtime {

Deadline Deadline::after(Clock::duration limit) noexcept {
  const auto now = Clock::now();
  if (limit > Clock::duration::zero() && now.time_since_epoch() > Clock::duration::max() - limit) return never();
  return at(now + limit);
}

Deadline::Clock::duration Deadline::remaining() const noexcept {
  if (never_) return Clock::duration::max();
  const auto left = instant_ - Clock::now();
  return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

int effective_timeout_multiplier(int multiplier) noexcept {
  if (multiplier == 0) return 1;
  return std::clamp(multiplier, 1, 4);
}

Deadline command_deadline(Deadline::Clock::duration base, int multiplier) noexcept {
  return Deadline::after(base * effective_timeout_multiplier(multiplier));
}

}  // namespace ondrel::runtime
