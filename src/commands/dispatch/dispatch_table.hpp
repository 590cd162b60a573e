#pragma once
// The registered commands in the form the dispatcher matches them: sorted by name length, with
// the first index of each length, all built at compile time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_catalogue.hpp"

namespace ondrel::commands {

// A synchronous command: decodes, runs its body and answers, all on the calling thread.
using SyncHandler = void (*)(CommandCall& call);
// An asynchronous command: the same, inside its own task; the call lives in that task.
using AsyncHandler = asio::awaitable<void> (*)(CommandCall& call);

// Made by the binding functions of command_binding.hpp, which decode the command's parameters
// before its body runs.
struct CommandBinding {
  std::string_view name;
  CommandKind kind;
  SyncHandler sync = nullptr;
  AsyncHandler async = nullptr;
};

inline constexpr std::size_t kNameLengthSlots = kLongestCommandName - kShortestCommandName + 2;

// A non-owning view of a dispatch table.
struct DispatchView {
  std::span<const CommandBinding> sorted;
  std::span<const std::uint16_t, kNameLengthSlots> length_start;
};

template <std::size_t N>
struct DispatchTable {
  std::array<CommandBinding, N> sorted{};
  std::array<std::uint16_t, kNameLengthSlots> length_start{};
  constexpr DispatchView view() const noexcept { return {sorted, length_start}; }
};

// Sorts the bindings and indexes them by name length. Every name must be 10 to 40 bytes long and
// appear once; a table that breaks this does not compile when built as a constant.
template <std::size_t N>
constexpr DispatchTable<N> make_dispatch_table(std::array<CommandBinding, N> bindings) {
  DispatchTable<N> table;
  std::sort(bindings.begin(), bindings.end(), [](const CommandBinding& a, const CommandBinding& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  for (std::size_t i = 0; i < N; ++i) {
    const auto& binding = bindings[i];
    if (binding.name.size() < kShortestCommandName || binding.name.size() > kLongestCommandName) {
      throw "command name length out of range";
    }
    if (i > 0 && bindings[i - 1].name == binding.name) throw "command registered twice";
    // Only the handler that must be empty is compared: with -fsanitize=undefined g++ does not
    // fold the address of a function defined in another file, so a filled handler (or a binding
    // that fills both) does not compile as a constant either.
    if ((binding.kind == CommandKind::sync_command && binding.async != nullptr) ||
        (binding.kind == CommandKind::async_command && binding.sync != nullptr)) {
      throw "command handler does not match its kind";
    }
    table.sorted[i] = binding;
  }
  std::size_t next = 0;
  for (std::size_t slot = 0; slot < kNameLengthSlots; ++slot) {
    while (next < N && bindings[next].name.size() < kShortestCommandName + slot) ++next;
    table.length_start[slot] = static_cast<std::uint16_t>(next);
  }
  return table;
}

}  // namespace ondrel::commands
