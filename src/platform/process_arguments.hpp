#pragma once
// The process's own command line, for modes that are not handed it by the entry.

#include <string>
#include <vector>

namespace ondrel::platform {

// Every argument as raw bytes, the program path first; empty when the system will not say.
std::vector<std::string> process_arguments();

}  // namespace ondrel::platform
