#include "commands/dispatch/headless_shell.hpp"

#include "commands/dispatch/dispatcher.hpp"
#include "commands/dispatch/registered_commands.hpp"

namespace ondrel::commands {
namespace {

class PromiseResponder final : public Responder {
 public:
  explicit PromiseResponder(std::shared_ptr<std::promise<ShellAnswer>> promise) : promise_(std::move(promise)) {}
  void resolve(Json value) override { promise_->set_value({true, std::move(value)}); }
  void reject(Json value) override { promise_->set_value({false, std::move(value)}); }

 private:
  std::shared_ptr<std::promise<ShellAnswer>> promise_;
};

}  // namespace

class HeadlessShell::Window final : public CallingWindow {
 public:
  std::string_view label() const override { return "main"; }
};

class HeadlessShell::Channel final : public PageChannel {
 public:
  Channel(const HeadlessShell& shell, std::uint32_t id) : shell(shell), source("__CHANNEL__:" + std::to_string(id)) {}

  void send(const Json& message) override {
    if (shell.listener_ && !shell.heard(source, json::to_compact_text_lossy(message))) return;
    std::lock_guard lock(mutex);
    messages.push_back(message);
  }
  bool send_text(std::string message_json) override {
    if (shell.listener_ && !shell.heard(source, message_json)) return true;
    auto value = json::parse(message_json);
    if (!value) return false;
    std::lock_guard lock(mutex);
    messages.push_back(std::move(*value));
    return true;
  }

  const HeadlessShell& shell;
  const std::string source;
  mutable std::mutex mutex;
  std::vector<Json> messages;
};

HeadlessShell::HeadlessShell(runtime::Runtime& runtime) : HeadlessShell(runtime, registered_commands()) {}

HeadlessShell::HeadlessShell(runtime::Runtime& runtime, DispatchView table)
    : table_(table), window_(std::make_shared<Window>()) {
  context_.app = this;
  context_.states = &states_;
  context_.runtime = &runtime;
}

std::future<ShellAnswer> HeadlessShell::call_async(std::string_view name, CommandPayload payload) {
  auto promise = std::make_shared<std::promise<ShellAnswer>>();
  auto future = promise->get_future();
  CommandCall call(std::string(name), std::move(payload), std::make_unique<PromiseResponder>(promise), context_,
                   window_);
  if (!dispatch_command(table_, std::move(call))) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    promise->set_value({false, Json(std::move(text))});
  }
  return future;
}

ShellAnswer HeadlessShell::call(std::string_view name, CommandPayload payload) {
  return call_async(name, std::move(payload)).get();
}

std::uint32_t HeadlessShell::open_channel() {
  std::lock_guard lock(mutex_);
  const auto id = next_channel_++;
  channels_.emplace(id, std::make_shared<Channel>(*this, id));
  return id;
}

std::vector<Json> HeadlessShell::channel_messages(std::uint32_t id) const {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    if (it == channels_.end()) return {};
    channel = it->second;
  }
  std::lock_guard lock(channel->mutex);
  return channel->messages;
}

std::vector<ShellEvent> HeadlessShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void HeadlessShell::listen(MessageListener listener, bool keep) {
  listener_ = std::move(listener);
  keep_messages_ = keep;
}

bool HeadlessShell::heard(std::string_view source, std::string_view json_text) const {
  listener_(source, json_text);
  return keep_messages_;
}

bool HeadlessShell::emit_text(std::string_view event, std::string_view payload_json) {
  if (listener_ && !heard(event, payload_json)) return true;
  auto value = json::parse(payload_json);
  if (!value) return false;
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::move(*value)});
  return true;
}

bool HeadlessShell::emit(std::string_view event, const Json& payload) {
  if (listener_ && !heard(event, json::to_compact_text_lossy(payload))) return true;
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload});
  return true;
}

std::shared_ptr<PageChannel> HeadlessShell::channel(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  return it == channels_.end() ? nullptr : it->second;
}

void HeadlessShell::add_window(std::string label, HeadlessWindow window) {
  std::lock_guard lock(mutex_);
  windows_.insert_or_assign(std::move(label), std::move(window));
}

std::optional<HeadlessWindow> HeadlessShell::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<int> HeadlessShell::exit_requests() const {
  std::lock_guard lock(mutex_);
  return exit_requests_;
}

int HeadlessShell::window_state_saves() const {
  std::lock_guard lock(mutex_);
  return window_state_saves_;
}

int HeadlessShell::link_scheme_registrations() const {
  std::lock_guard lock(mutex_);
  return link_scheme_registrations_;
}

bool HeadlessShell::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

AppHandle::WindowResult HeadlessShell::window_action(std::string_view label, WindowAction action) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  if (it->second.refusal) return Unexpected(*it->second.refusal);
  it->second.actions.push_back(action);
  if (action == WindowAction::show) it->second.visible = true;
  if (action == WindowAction::hide) it->second.visible = false;
  return {};
}

AppHandle::WindowResult HeadlessShell::set_window_title(std::string_view label, std::string_view title) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  if (it->second.refusal) return Unexpected(*it->second.refusal);
  it->second.title = std::string(title);
  return {};
}

Expected<bool, std::string> HeadlessShell::window_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return Unexpected(no_window_text(label));
  if (it->second.refusal) return Unexpected(*it->second.refusal);
  return it->second.visible;
}

void HeadlessShell::save_main_window_state() {
  std::lock_guard lock(mutex_);
  ++window_state_saves_;
}

void HeadlessShell::request_exit(int exit_code) {
  std::lock_guard lock(mutex_);
  exit_requests_.push_back(exit_code);
}

AppHandle::WindowResult HeadlessShell::register_link_scheme() {
  std::lock_guard lock(mutex_);
  ++link_scheme_registrations_;
  return {};
}

}  // namespace ondrel::commands
