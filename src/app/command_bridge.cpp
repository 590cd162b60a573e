#include "app/command_bridge.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "app/command_permissions.hpp"

namespace ondrel::app {
namespace {

using platform::BridgeCall;
using platform::BridgeReply;
using platform::Shell;

void answer(BridgeReply& reply, const Expected<void, std::string>& done) {
  if (done) {
    reply.resolve("null");
  } else {
    reply.reject_text(done.error());
  }
}

void answer(BridgeReply& reply, const Expected<bool, std::string>& value) {
  if (value) {
    reply.resolve(*value ? "true" : "false");
  } else {
    reply.reject_text(value.error());
  }
}

// The granted module commands this shell carries. The others (notifications, updater, resources)
// are not built yet and answer "not found".
bool run_module_command(Shell& shell, const BridgeCall& call, BridgeReply& reply) {
  const std::string_view label = call.window_label;
  const std::string& command = call.command;
  if (command == "plugin:window|show") {
    answer(reply, shell.show(label));
  } else if (command == "plugin:window|minimize") {
    answer(reply, shell.minimize(label));
  } else if (command == "plugin:window|toggle_maximize" || command == "plugin:window|internal_toggle_maximize") {
    auto maximized = shell.is_maximized(label);
    if (!maximized) {
      reply.reject_text(maximized.error());
    } else {
      answer(reply, *maximized ? shell.unmaximize(label) : shell.maximize(label));
    }
  } else if (command == "plugin:window|is_maximized") {
    answer(reply, shell.is_maximized(label));
  } else if (command == "plugin:window|is_decorated" || command == "plugin:window|is_fullscreen") {
    // The main window is frameless and never full screen.
    reply.resolve("false");
  } else if (command == "plugin:window|start_dragging") {
    // The page's title bar moves the window through the window manager's own drag; nothing to do.
    reply.resolve("null");
  } else if (command == "plugin:event|listen" || command == "plugin:event|unlisten") {
    // Subscriptions live in the page's bridge script; events reach every page.
    reply.resolve("null");
  } else if (command == "plugin:webview|set_webview_zoom") {
    const auto args = nlohmann::json::parse(call.args_json, nullptr, false);
    if (!args.is_object() || !args.contains("value") || !args["value"].is_number()) {
      reply.reject_text("invalid args `value` for command `set_webview_zoom`");
    } else {
      answer(reply, shell.set_zoom(label, args["value"].get<double>()));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

Shell::CommandHandler make_command_bridge(Shell& shell, ApplicationCommands application) {
  return [&shell, application = std::move(application)](const BridgeCall& call, BridgeReply& reply) {
    auto route = decide_command_access(grant_table(), call.command,
                                       {call.window_label, call.webview_label, call.local_origin});
    if (!route) {
      reply.reject_text(route.error());
      return true;
    }
    if (*route == CommandRoute::shell_module) return run_module_command(shell, call, reply);
    return application && application(call, reply);
  };
}

}  // namespace ondrel::app
