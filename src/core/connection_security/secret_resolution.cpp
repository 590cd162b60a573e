#include "core/connection_security/secret_resolution.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/connection_security/io_error_reason.hpp"
#include "core/connection_security/secret_cache.hpp"
#include "core/connection_security/secret_command.hpp"
#include "core/connection_security/secret_output.hpp"
#include "platform/child_process.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::connection_security {
namespace {

// Wipes the secret text it owns when it goes away, whatever the outcome.
struct WipedText {
  std::string text;
  ~WipedText() { platform::wipe_string(text); }
};

Expected<std::string, AppError> run_tool(SecretManager manager, const std::string& program, const SecretCommand& command,
                                         const SecretToolLimits& limits) {
  const SecretManagerInfo& info = secret_manager_info(manager);
  platform::ChildProcessRequest request;
  request.program = program;
  request.args = command.args;
  request.time_limit = limits.time_limit;
  request.stdout_keep_bytes = kMaxSecretOutputBytes;
  if (manager == SecretManager::AwsSecretsManager) request.set_environment.emplace_back("AWS_PAGER", "");
  platform::ChildProcessResult run = platform::run_child_process(request);
  WipedText output{std::move(run.stdout_bytes)};
  switch (run.outcome) {
    case platform::ChildProcessResult::Outcome::StartFailed:
      return Unexpected(secret_unavailable("Ondrel could not start " + program + ": " + io_error_reason(run.start_error) + "."));
    case platform::ChildProcessResult::Outcome::TimedOut:
      return Unexpected(secret_unavailable(
          std::string(info.tool_title) + " did not answer within " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count()) +
          " seconds. Unlock it or finish signing in, then connect again."));
    case platform::ChildProcessResult::Outcome::Exited:
      break;
  }
  if (run.exit_status != 0) return Unexpected(classify_secret_tool_failure(manager, utf8::to_valid(run.stderr_bytes)));
  if (run.stdout_overflowed) {
    return Unexpected(secret_unavailable(std::string(info.tool_title) +
                                         " printed more than a password. Point the reference at one field."));
  }
  if (!utf8::is_valid(output.text)) {
    return Unexpected(secret_unavailable(std::string(info.tool_title) + " returned a value that is not text."));
  }
  return read_secret_output(manager, output.text, command.json_key);
}

}  // namespace

std::optional<std::string> find_cli_tool(std::string_view tool) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // Relative entries (the empty one included) would make the tool depend on the working folder.
    if (dir.starts_with('/')) {
      std::string candidate(dir);
      if (!candidate.ends_with('/')) candidate.push_back('/');
      candidate.append(tool);
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

Expected<profiles::PostgresConnectionRequest, AppError> resolve_secret_source(
    const profiles::PostgresConnectionRequest& request, const SecretToolLimits& limits) {
  ONDREL_ASSIGN_OR_RETURN(auto source, secret_source_of(request));
  if (!source) return request;
  const SecretManager manager = source->manager;
  const std::string& reference = source->reference;

  WipedText secret;
  if (auto cached = secret_cache().lookup(manager, reference, SecretCache::Clock::now())) {
    secret.text = std::move(*cached);
  } else {
    auto command = build_secret_command(manager, reference);
    if (!command) return Unexpected(secret_unavailable(std::move(command).error()));
    const SecretManagerInfo& info = secret_manager_info(manager);
    const auto program = find_cli_tool(info.tool);
    if (!program) {
      return Unexpected(secret_unavailable(std::string(info.tool_title) + " is not installed, or Ondrel cannot find it. " +
                                           std::string(info.install_hint)));
    }
    ONDREL_ASSIGN_OR_RETURN(auto read, run_tool(manager, *program, *command, limits));
    secret.text = std::move(read);
    secret_cache().store(manager, reference, secret.text, SecretCache::Clock::now());
  }
  profiles::PostgresConnectionRequest resolved = request;
  if (resolved.password) platform::wipe_string(*resolved.password);
  resolved.password = secret.text;
  return resolved;
}

}  // namespace ondrel::connection_security
