#include "core/open_requests/open_request_state.hpp"

#include <utility>

namespace ondrel::open_requests {

bool is_app_link(std::string_view argument) {
  constexpr std::string_view scheme = "ondrel:";
  if (argument.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = argument[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

std::vector<OpenInput> open_inputs_from_arguments(const std::vector<std::string>& args, std::string_view working_dir,
                                                  OpenInputSource source) {
  std::vector<OpenInput> inputs;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto& arg = args[i];
    if (arg.empty() || arg == "--mcp-background") continue;
    if (is_app_link(arg)) {
      inputs.push_back({OpenInputSource::link, arg, {}});
    } else if (!working_dir.empty()) {
      inputs.push_back({source, arg, std::string(working_dir)});
    }
  }
  return inputs;
}

void OpenRequestState::queue(std::vector<OpenInput> inputs) {
  std::lock_guard lock(mutex_);
  for (auto& input : inputs) {
    const std::size_t bytes = input.text.size() + input.working_dir.size();
    if (pending_.size() >= max_pending || pending_bytes_ + bytes > max_pending_bytes) break;
    pending_bytes_ += bytes;
    pending_.push_back(std::move(input));
  }
}

std::vector<OpenInput> OpenRequestState::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

std::vector<OpenInput> OpenRequestState::take_pending() {
  std::lock_guard lock(mutex_);
  page_ready_ = true;
  pending_bytes_ = 0;
  return std::exchange(pending_, {});
}

bool OpenRequestState::page_ready() const {
  std::lock_guard lock(mutex_);
  return page_ready_;
}

}  // namespace ondrel::open_requests
