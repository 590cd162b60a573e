#include <fstream>
#include <iterator>

#include "platform/process_arguments.hpp"

namespace ondrel::platform {

// /proc/self/cmdline holds the arguments as NUL-terminated byte strings, exactly as exec gave them.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace ondrel::platform
