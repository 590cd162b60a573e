#include "app/desktop_instance.hpp"

#include <system_error>

#include "app/app_config.hpp"

namespace ondrel::app {

Expected<platform::SingleInstanceClaim, std::string> claim_desktop_instance(const std::vector<std::string>& args,
                                                                            const std::filesystem::path& runtime_dir) {
  platform::InstanceMessage self;
  self.args = args;
  // A working folder that cannot be read is handed over empty; the running instance then skips
  // the launch arguments.
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  if (!error) self.working_dir = cwd.string();
  platform::SingleInstanceOptions options;
  options.app_identifier = std::string(app_identifier);
  options.runtime_dir = runtime_dir;
  return platform::claim_single_instance(options, self);
}

}  // namespace ondrel::app
