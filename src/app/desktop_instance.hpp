#pragma once
// The first step of a desktop start: become the user's running instance, or hand this start (its
// arguments and working folder) to the one that runs. A handed-over start ends with exit code 0.

#include <filesystem>
#include <string>
#include <vector>

#include "base/expected.hpp"
#include "platform/single_instance.hpp"

namespace ondrel::app {

// `args` are the process arguments, program path first. `runtime_dir` empty: the user's runtime
// folder.
Expected<platform::SingleInstanceClaim, std::string> claim_desktop_instance(
    const std::vector<std::string>& args, const std::filesystem::path& runtime_dir = {});

}  // namespace ondrel::app
