#include <gtest/gtest.h>

#include <chrono>

#include "core/runtime/shared_deadline.hpp"

namespace ondrel::runtime {
namespace {

TEST(ExtendReadDeadline, GivesAFreshBudget) {
  SharedDeadline deadline(std::chrono::milliseconds(0));
  EXPECT_TRUE(deadline.passed());
  const auto before = SharedDeadline::Clock::now();
  extend_read_deadline(deadline, std::chrono::hours(1));
  EXPECT_FALSE(deadline.passed());
  EXPECT_GE(deadline.instant(), before + std::chrono::hours(1));
}

}  // namespace
}  // namespace ondrel::runtime
