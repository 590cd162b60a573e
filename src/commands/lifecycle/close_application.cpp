#include "commands/lifecycle/close_application.hpp"

#include "commands/dispatch/command_answer.hpp"
#include "core/runtime/offload.hpp"

namespace ondrel::commands {

asio::awaitable<void> close_application_command(CommandCall& call, connections::ConnectionManager* connections,
                                                AppHandle* app) {
  // A second close after an approved quit goes through: the first one may have been answered
  // while the shell was still on its way out.
  auto permit = co_await connections->shutdown_gate().prepare_quit(true);
  if (!permit) {
    call.reject(answer_json(permit.error()));
    co_return;
  }
  if (app != nullptr) {
    // The shell carries the save to its event loop and waits for it: not on a task thread.
    auto save = [app] { app->save_main_window_state(); };
    co_await runtime::run_blocking(std::move(save));
  }
  permit->approve_quit();
  if (app != nullptr) app->request_exit(0);
  permit->release();
  call.resolve(Json(nullptr));
}

}  // namespace ondrel::commands
