#include "commands/dispatch/dispatcher.hpp"

#include <cstring>
#include <exception>

#include "commands/dispatch/registered_commands.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands {

const CommandBinding* find_command(const DispatchView& table, std::string_view name) noexcept {
  if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return nullptr;
  const std::size_t slot = name.size() - kShortestCommandName;
  for (std::size_t i = table.length_start[slot]; i < table.length_start[slot + 1]; ++i) {
    if (std::memcmp(table.sorted[i].name.data(), name.data(), name.size()) == 0) return &table.sorted[i];
  }
  return nullptr;
}

std::string command_fault_text(std::string_view command) {
  std::string text = "command ";
  text.append(command).append(" stopped on an internal fault");
  return text;
}

bool dispatch_command(const DispatchView& table, CommandCall&& call) {
  const CommandBinding* binding = find_command(table, call.name());
  if (binding == nullptr) {
    CommandCall released = std::move(call);
    return false;
  }
  if (binding->kind == CommandKind::sync_command) {
    CommandCall owned = std::move(call);
    binding->sync(owned);
    return true;
  }
  const AsyncHandler handler = binding->async;
  call.context().runtime->spawn([handler, owned = std::move(call)]() mutable -> asio::awaitable<void> {
    std::exception_ptr fault;
    try {
      co_await handler(owned);
    } catch (...) {
      fault = std::current_exception();
    }
    // A faulting body never answered; the page gets a plain text instead of waiting forever.
    if (fault && !owned.answered()) owned.reject_text(command_fault_text(owned.name()));
    if (fault) std::rethrow_exception(fault);
  });
  return true;
}

bool dispatch_command(CommandCall&& call) { return dispatch_command(registered_commands(), std::move(call)); }

}  // namespace ondrel::commands
