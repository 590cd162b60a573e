#pragma once
// Event callbacks that long jobs own to report to the page. A failure to emit is dropped: the job
// carries on.

#include <functional>
#include <memory>
#include <string_view>

#include "commands/dispatch/command_call.hpp"
#include "contracts/json.hpp"

namespace ondrel::commands {

// Emits any event with any payload to every window (the data export jobs).
using AppEventEmitter = std::function<void(std::string_view event, const Json& payload)>;
AppEventEmitter make_app_event_emitter(std::shared_ptr<AppHandle> app);

// Emits "backup-job" with the job record (in its JSON form) to every window.
using BackupJobEmitter = std::function<void(const Json& job)>;
BackupJobEmitter make_backup_job_emitter(std::shared_ptr<AppHandle> app);

}  // namespace ondrel::commands
