#pragma once
// Each command family lists its bindings in its own header; the registered table joins the lists,
// so that families are added without touching each other's lines.

#include <algorithm>
#include <array>
#include <cstddef>

#include "commands/dispatch/dispatch_table.hpp"

namespace ondrel::commands {

template <std::size_t... N>
constexpr auto join_bindings(const std::array<CommandBinding, N>&... lists) {
  std::array<CommandBinding, (N + ... + 0)> all{};
  std::size_t next = 0;
  ((std::copy(lists.begin(), lists.end(), all.begin() + next), next += N), ...);
  return all;
}

}  // namespace ondrel::commands
