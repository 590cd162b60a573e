#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/status_macros.hpp"

namespace ondrel {
namespace {

struct NarrowError {
  std::string text;
};
struct WideError {
  WideError(NarrowError narrow) : text("wide: " + std::move(narrow.text)) {}  // NOLINT: converts on purpose
  std::string text;
};

int evaluations = 0;

Expected<int, NarrowError> digit(char c) {
  ++evaluations;
  if (c < '0' || c > '9') return Unexpected(NarrowError{std::string("not a digit: ") + c});
  return c - '0';
}

Expected<void, NarrowError> check_even(int n) {
  ++evaluations;
  if (n % 2 != 0) return Unexpected(NarrowError{"odd"});
  return {};
}

Expected<int, NarrowError> sum_of_even_digits(char a, char b) {
  ONDREL_ASSIGN_OR_RETURN(const int first, digit(a));
  ONDREL_RETURN_IF_ERROR(check_even(first));
  ONDREL_ASSIGN_OR_RETURN(const int second, digit(b));
  ONDREL_RETURN_IF_ERROR(check_even(second));
  return first + second;
}

// The caller's error type is built from the callee's.
Expected<std::unique_ptr<int>, WideError> boxed_digit(char c) {
  std::unique_ptr<int> box;
  ONDREL_ASSIGN_OR_RETURN(const int value, digit(c));
  box = std::make_unique<int>(value);
  return box;
}

TEST(StatusMacros, PassTheFirstErrorUpAndEvaluateEachExpressionOnce) {
  struct Case {
    char a, b;
    int value;  // -1 when an error is expected
    std::string error;
    int evaluations;
  };
  const Case cases[] = {
      {'2', '4', 6, "", 4},
      {'x', '4', -1, "not a digit: x", 1},
      {'3', '4', -1, "odd", 2},
      {'2', 'y', -1, "not a digit: y", 3},
      {'2', '5', -1, "odd", 4},
  };
  for (const auto& c : cases) {
    evaluations = 0;
    const auto result = sum_of_even_digits(c.a, c.b);
    SCOPED_TRACE((std::string{c.a, c.b}));
    if (c.value >= 0) {
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, c.value);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text, c.error);
    }
    EXPECT_EQ(evaluations, c.evaluations);
  }
}

TEST(StatusMacros, ConvertTheErrorToTheCallersType) {
  const auto ok = boxed_digit('7');
  ASSERT_TRUE(ok);
  EXPECT_EQ(**ok, 7);
  const auto bad = boxed_digit('q');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "wide: not a digit: q");
}

}  // namespace
}  // namespace ondrel
