#pragma once
// A shell without a window: it hands calls to dispatch_command the way the desktop shell does and
// collects the answers, the events the commands emit and the messages they send through page
// channels. Tests drive commands end to end with it; the command-line and agent paths can reuse it.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/dispatch_table.hpp"
#include "commands/dispatch/state_registry.hpp"

namespace ondrel::commands {

struct ShellAnswer {
  bool resolved = false;
  Json value;  // the resolved value, or the rejection (a string for decoding failures)
};

struct ShellEvent {
  std::string name;
  Json payload;
};

// A window the headless shell pretends to have, for commands that drive windows.
struct HeadlessWindow {
  bool visible = false;
  std::string title;
  std::vector<WindowAction> actions;   // in the order asked
  std::optional<std::string> refusal;  // when set, every operation on the window fails with it
};

class HeadlessShell final : public AppHandle {
 public:
  // Dispatches over `table` (the application's registered commands by default); asynchronous
  // commands run on `runtime`.
  explicit HeadlessShell(runtime::Runtime& runtime);
  HeadlessShell(runtime::Runtime& runtime, DispatchView table);

  // Registration happens before the first call, as at start-up.
  StateRegistry& states() noexcept { return states_; }

  // Dispatches at once and answers the future; an unknown name is rejected with
  // "Command NAME not found", as the desktop shell does.
  std::future<ShellAnswer> call_async(std::string_view name, CommandPayload payload);
  // Dispatches and waits for the answer.
  ShellAnswer call(std::string_view name, CommandPayload payload);

  // Sees every event (under its name) and every channel message (under "__CHANNEL__:<id>") as one
  // JSON text when it is sent, on the sending thread. With `keep` false the shell stops collecting
  // them, so that a long stream does not grow its memory. Set it before the first call.
  using MessageListener = std::function<void(std::string_view source, std::string_view json_text)>;
  void listen(MessageListener listener, bool keep);

  // A channel id the page side opened; use it as "__CHANNEL__:<id>" in a payload.
  std::uint32_t open_channel();
  std::vector<Json> channel_messages(std::uint32_t id) const;
  std::vector<ShellEvent> events() const;

  // Windows: none until added. The calling window of every call is "main".
  void add_window(std::string label, HeadlessWindow window = {});
  std::optional<HeadlessWindow> window(std::string_view label) const;
  std::vector<int> exit_requests() const;
  int window_state_saves() const;
  int link_scheme_registrations() const;

  bool emit(std::string_view event, const Json& payload) override;
  bool emit_text(std::string_view event, std::string_view payload_json) override;
  std::shared_ptr<PageChannel> channel(std::uint32_t id) override;
  bool has_window(std::string_view label) override;
  WindowResult window_action(std::string_view label, WindowAction action) override;
  WindowResult set_window_title(std::string_view label, std::string_view title) override;
  Expected<bool, std::string> window_visible(std::string_view label) override;
  void save_main_window_state() override;
  void request_exit(int exit_code) override;
  WindowResult register_link_scheme() override;

 private:
  class Window;
  class Channel;

  // Hands a message to the listener and answers whether the shell keeps it.
  bool heard(std::string_view source, std::string_view json_text) const;

  DispatchView table_;
  MessageListener listener_;
  bool keep_messages_ = true;
  StateRegistry states_;
  CommandContext context_;
  std::shared_ptr<CallingWindow> window_;
  mutable std::mutex mutex_;
  std::vector<ShellEvent> events_;
  std::map<std::uint32_t, std::shared_ptr<Channel>> channels_;
  std::uint32_t next_channel_ = 1;
  std::map<std::string, HeadlessWindow, std::less<>> windows_;
  std::vector<int> exit_requests_;
  int window_state_saves_ = 0;
  int link_scheme_registrations_ = 0;
};

}  // namespace ondrel::commands
