#pragma once
// What reaches the running application from outside its page (its own launch arguments, a second
// start's arguments, "ondrel:" links), kept as it arrived until the page collects it. Turning an
// input into something to open is the page side's business; this queue decides nothing.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::open_requests {

enum class OpenInputSource { launch_argument, second_start, link };

struct OpenInput {
  OpenInputSource source = OpenInputSource::launch_argument;
  std::string text;         // the argument or the link, as received
  std::string working_dir;  // the folder a relative path is relative to; empty for links

  friend bool operator==(const OpenInput&, const OpenInput&) = default;
};

// True for a link of the application's own scheme ("ondrel:", the scheme in any letter case).
bool is_app_link(std::string_view argument);

// The inputs of one start: its arguments without the program path. Links become link inputs; the
// other arguments become `source` inputs with the working folder, or are dropped when the folder
// is unknown (empty). The relay's "--mcp-background" marker is not an input.
std::vector<OpenInput> open_inputs_from_arguments(const std::vector<std::string>& args, std::string_view working_dir,
                                                  OpenInputSource source);

class OpenRequestState {
 public:
  // The queue holds at most this many inputs, of at most this many bytes of text in all; later
  // ones are dropped until the page collects.
  static constexpr std::size_t max_pending = 1024;
  static constexpr std::size_t max_pending_bytes = 4u << 20;

  void queue(std::vector<OpenInput> inputs);
  std::vector<OpenInput> pending() const;
  // Takes the pending inputs (leaving none) and marks the page ready to receive them directly.
  std::vector<OpenInput> take_pending();
  bool page_ready() const;

 private:
  mutable std::mutex mutex_;
  std::vector<OpenInput> pending_;
  std::size_t pending_bytes_ = 0;
  bool page_ready_ = false;
};

}  // namespace ondrel::open_requests
