#pragma once
// The build self-test mode ("--self-test").

#include <cstdio>
#include <span>
#include <string_view>

#include "self_test/checks.hpp"

namespace ondrel::self_test {

struct SelfTestCheck {
  std::string_view label;
  CheckOutcome (*run)();
};

// The checks in the order they run.
std::span<const SelfTestCheck> self_test_checks();

// Runs `checks` in order and stops at the first failure, which is reported on `err`; when all pass,
// prints the success line on `out`. Answers the process exit code (0 or 1).
int run_checks(std::span<const SelfTestCheck> checks, std::FILE* out, std::FILE* err);

// The mode itself: every check, on the standard streams.
int run_self_test();

}  // namespace ondrel::self_test
