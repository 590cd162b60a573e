#include "commands/dispatch/app_event_emitters.hpp"

namespace ondrel::commands {

AppEventEmitter make_app_event_emitter(std::shared_ptr<AppHandle> app) {
  return [app = std::move(app)](std::string_view event, const Json& payload) {
    if (app) (void)app->emit(event, payload);
  };
}

BackupJobEmitter make_backup_job_emitter(std::shared_ptr<AppHandle> app) {
  return [app = std::move(app)](const Json& job) {
    if (app) (void)app->emit("backup-job", job);
  };
}

}  // namespace ondrel::commands
