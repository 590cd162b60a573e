#include "app/application_commands.hpp"

#include <memory>
#include <string>
#include <utility>

#include "commands/dispatch/dispatcher.hpp"
#include "commands/dispatch/registered_commands.hpp"
#include "contracts/json.hpp"

namespace ondrel::app {
namespace {

// The window a page call came from.
class BridgeWindow final : public commands::CallingWindow {
 public:
  explicit BridgeWindow(std::string label) : label_(std::move(label)) {}
  std::string_view label() const override { return label_; }

 private:
  std::string label_;
};

// Hands a command's answer back through the page's reply.
class BridgeResponder final : public commands::Responder {
 public:
  explicit BridgeResponder(platform::BridgeReply reply) : reply_(std::move(reply)) {}
  void resolve(Json value) override { answer(true, value); }
  void reject(Json value) override { answer(false, value); }

 private:
  void answer(bool resolved, const Json& value) {
    auto text = json::to_compact_text(value);
    if (!text) return reply_.reject_text(text.error().message);
    if (resolved) return reply_.resolve(std::move(*text));
    reply_.reject(std::move(*text));
  }

  platform::BridgeReply reply_;
};

}  // namespace

bool dispatch_page_call(const commands::CommandContext& context, const platform::BridgeCall& call,
                        platform::BridgeReply& reply) {
  if (commands::find_command(commands::registered_commands(), call.command) == nullptr) return false;
  auto payload = json::parse(call.args_json);
  if (!payload) {
    reply.reject_text("invalid args for command " + call.command);
    return true;
  }
  commands::CommandCall command(call.command, std::move(*payload), std::make_unique<BridgeResponder>(std::move(reply)),
                                context, std::make_shared<BridgeWindow>(call.window_label));
  return commands::dispatch_command(std::move(command));
}

}  // namespace ondrel::app
