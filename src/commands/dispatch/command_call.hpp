#pragma once
// One call of a page command as the shell hands it over: the name, the argument payload, the
// calling window, the shared application context and the responder that answers the page once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/expected.hpp"
#include "commands/dispatch/state_registry.hpp"
#include "contracts/json.hpp"

namespace ondrel::runtime {
class Runtime;
}

namespace ondrel::commands {

// A message channel the page opened; the body sends messages through it while it runs.
class PageChannel {
 public:
  virtual ~PageChannel() = default;
  virtual void send(const Json& message) = 0;
  // A message already written as one JSON text (SQL run messages are written straight into text).
  // False when it could not be delivered; the default reads the text back into a value.
  virtual bool send_text(std::string message_json) {
    auto value = json::parse(message_json);
    if (!value) return false;
    send(*value);
    return true;
  }
};

// Something done to a window as a whole.
enum class WindowAction : std::uint8_t { show, hide, focus, unminimize, reload };

// What commands may ask of the application shell. The window operations may be called from any
// thread; the shell carries them to its event loop. A shell without windows (the headless one,
// the command-line paths) answers "no window LABEL" for every window operation.
class AppHandle {
 public:
  using WindowResult = Expected<void, std::string>;

  virtual ~AppHandle() = default;
  // Emits a page event to every window; a failure to emit is the caller's to ignore.
  virtual bool emit(std::string_view event, const Json& payload) = 0;
  // The same with a payload already written as one JSON text; the default reads it back.
  virtual bool emit_text(std::string_view event, std::string_view payload_json) {
    auto value = json::parse(payload_json);
    return value && emit(event, *value);
  }
  // The channel with this id that the calling page opened (null when the shell has none).
  virtual std::shared_ptr<PageChannel> channel(std::uint32_t id) = 0;

  virtual bool has_window(std::string_view label) { return (void)label, false; }
  // The shell's error text on failure.
  virtual WindowResult window_action(std::string_view label, WindowAction action) {
    return (void)action, no_window(label);
  }
  virtual WindowResult set_window_title(std::string_view label, std::string_view title) {
    return (void)title, no_window(label);
  }
  // A failure to learn it is answered as the shell's error text.
  virtual Expected<bool, std::string> window_visible(std::string_view label) {
    return Unexpected(no_window_text(label));
  }
  // Writes the tracked geometry of window "main" to its state file; never fails.
  virtual void save_main_window_state() {}
  // Asks the shell to leave its event loop with this exit code (exit steps then run).
  virtual void request_exit(int exit_code) { (void)exit_code; }
  // Registers the application's link scheme for the current user.
  virtual WindowResult register_link_scheme() { return Unexpected(std::string("no desktop shell")); }

 protected:
  static std::string no_window_text(std::string_view label) {
    std::string text = "no window ";
    text.append(label);
    return text;
  }
  static WindowResult no_window(std::string_view label) { return Unexpected(no_window_text(label)); }
};

// The window whose page made the call.
class CallingWindow {
 public:
  virtual ~CallingWindow() = default;
  virtual std::string_view label() const = 0;
};

// Answers the page. Called at most once; destroying it unanswered releases the call.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(Json value) = 0;
};

// What every call shares: the application handle, the registered state objects and the runtime
// that asynchronous commands run on. Lives as long as the application.
struct CommandContext {
  AppHandle* app = nullptr;
  const StateRegistry* states = nullptr;
  runtime::Runtime* runtime = nullptr;
};

// The argument payload: a JSON value, or raw bytes from a binary IPC call.
using CommandPayload = std::variant<Json, std::vector<std::uint8_t>>;

class CommandCall {
 public:
  CommandCall(std::string name, CommandPayload payload, std::unique_ptr<Responder> responder,
              const CommandContext& context, std::shared_ptr<CallingWindow> window)
      : name_(std::move(name)),
        payload_(std::move(payload)),
        responder_(std::move(responder)),
        context_(&context),
        window_(std::move(window)) {}
  CommandCall(CommandCall&&) noexcept = default;
  CommandCall& operator=(CommandCall&&) noexcept = default;

  std::string_view name() const noexcept { return name_; }
  const CommandPayload& payload() const noexcept { return payload_; }
  const CommandContext& context() const noexcept { return *context_; }
  const std::shared_ptr<CallingWindow>& window() const noexcept { return window_; }
  bool answered() const noexcept { return responder_ == nullptr; }

  void resolve(Json value) {
    if (auto responder = std::move(responder_)) responder->resolve(std::move(value));
  }
  void reject(Json value) {
    if (auto responder = std::move(responder_)) responder->reject(std::move(value));
  }
  // Decoding failures are answered as a plain JSON string, command errors as objects.
  void reject_text(std::string text) { reject(Json(std::move(text))); }

 private:
  std::string name_;
  CommandPayload payload_;
  std::unique_ptr<Responder> responder_;
  const CommandContext* context_;
  std::shared_ptr<CallingWindow> window_;
};

}  // namespace ondrel::commands
