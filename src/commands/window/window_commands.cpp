#include "commands/window/window_commands.hpp"

#include <string>
#include <utility>

#include "commands/window/window_reveal_tasks.hpp"

namespace ondrel::commands {

// The page reports its zoom for a title bar this shell does not draw: the value is checked and
// dropped.
void set_title_bar_zoom_command(CommandCall& call, double /*zoom*/, const std::shared_ptr<CallingWindow>& /*window*/) {
  call.resolve(Json(nullptr));
}

// `edited` is part of the page's contract and must be a boolean, but the title alone is shown.
void set_window_title_command(CommandCall& call, const std::string& title, bool /*edited*/,
                              const std::shared_ptr<CallingWindow>& window) {
  AppHandle* app = call.context().app;
  if (app == nullptr || window == nullptr) return call.reject_text("no window to title");
  auto applied = app->set_window_title(window->label(), title);
  if (!applied) return call.reject_text(std::move(applied).error());
  call.resolve(Json(nullptr));
}

// The page shows its own window once its first view is ready; that moment also releases the
// deferred start-up. A start-up failure text from the page has no crash reporter to go to yet.
void reveal_main_window_command(CommandCall& call, const std::optional<std::string>& /*failure*/,
                                WindowReveal* reveal, LaunchState* launch, const std::shared_ptr<CallingWindow>& window) {
  reveal->revealed.store(true);
  AppHandle::WindowResult shown;
  if (reveal->reveal_requested.load() || !launch->background) {
    AppHandle* app = call.context().app;
    if (app == nullptr || window == nullptr) {
      shown = Unexpected(std::string("no window to show"));
    } else {
      shown = app->window_action(window->label(), WindowAction::show);
    }
  }
  start_deferred_startup(call.context());
  if (!shown) return call.reject_text(std::move(shown).error());
  call.resolve(Json(nullptr));
}

}  // namespace ondrel::commands
