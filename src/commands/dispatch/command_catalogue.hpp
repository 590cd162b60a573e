#pragma once
// The catalogue of page commands as data: names, kinds, parameters in declaration order, the state
// objects they take and the error record they answer. Whether a command can be called at all is
// decided by the registered bodies (registered_commands.hpp), not here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ondrel::commands {

inline constexpr std::size_t kCommandCount = 385;
inline constexpr std::size_t kShortestCommandName = 10;
inline constexpr std::size_t kLongestCommandName = 40;

enum class CommandKind : std::uint8_t {
  sync_command,   // runs on the calling (main) thread inside the dispatcher call
  async_command,  // runs as one spawned task on the runtime
};

// The record a failing command answers with.
enum class ErrorRecord : std::uint8_t {
  app_error,    // {"code", "message"} with a code from ErrorCode
  coded_error,  // {"code", "message"} with a free-text code
  line_error,   // {"code", "message", "line"}, "line" only when known
};

enum class ParamSource : std::uint8_t { json, state, app, window, channel };

// The long-lived state objects that commands take, by type.
enum class StateObject : std::uint8_t {
  none,
  ProfileStoreState,
  ConnectionManager,
  ViewAsConnections,
  EarlyAutoConnect,
  TransactionManager,
  SecureStorageManager,
  ImportState,
  ConnectionImportState,
  DataExportJobs,
  BackupJobs,
  DataCompareState,
  IndexAdvisorRuns,
  CustomCommandRuns,
  FixRuns,
  AiRuntime,
  RecorderSessions,
  TerminalManager,
  MaskKeys,
  ProposalBridge,
  LaunchState,
  UsageCounts,
  CrashReporting,
  WindowReveal,
};

// The parameter name a state object goes by in commands (used only in diagnostics). Several
// objects share a name: the object is fixed per command by its type.
constexpr std::string_view state_parameter_name(StateObject object) noexcept {
  switch (object) {
    case StateObject::none: return {};
    case StateObject::ProfileStoreState: return "profiles";
    case StateObject::ConnectionManager: return "connections";
    case StateObject::ViewAsConnections: return "connections";
    case StateObject::EarlyAutoConnect: return "early";
    case StateObject::TransactionManager: return "transactions";
    case StateObject::SecureStorageManager: return "secureStorage";
    case StateObject::ImportState: return "imports";
    case StateObject::ConnectionImportState: return "imports";
    case StateObject::DataExportJobs: return "jobs";
    case StateObject::BackupJobs: return "jobs";
    case StateObject::DataCompareState: return "compares";
    case StateObject::IndexAdvisorRuns: return "runs";
    case StateObject::CustomCommandRuns: return "runs";
    case StateObject::FixRuns: return "runs";
    case StateObject::AiRuntime: return "ai";
    case StateObject::RecorderSessions: return "sessions";
    case StateObject::TerminalManager: return "terminals";
    case StateObject::MaskKeys: return "maskKeys";
    case StateObject::ProposalBridge: return "bridge";
    case StateObject::LaunchState: return "launch";
    case StateObject::UsageCounts: return "usageCounts";
    case StateObject::CrashReporting: return "crashReporting";
    case StateObject::WindowReveal: return "reveal";
  }
  return {};
}

struct ParamSpec {
  std::string_view key;  // camelCase payload key; for other sources the parameter's name
  ParamSource source;
  bool optional;              // a missing key or null reaches the body as absent
  std::string_view record;    // the request record a JSON value decodes into, when it has a name
  StateObject state;          // for ParamSource::state
};

struct CommandSpec {
  std::string_view name;
  CommandKind kind;
  std::span<const ParamSpec> params;
  ErrorRecord errors;
  std::uint8_t subsystem;  // the feature area whose code owns the body
};

// All commands, sorted by name length and then by name.
std::span<const CommandSpec> command_catalogue() noexcept;

}  // namespace ondrel::commands
