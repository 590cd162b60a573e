#include "commands/window/window_commands.hpp"

#include <string>
#include <utility>

#include "commands/dispatch/command_parameters.hpp"
#include "commands/window/window_reveal.hpp"
#include "commands/window/window_reveal_tasks.hpp"

namespace ondrel::commands {

// The page reports its zoom for a title bar this shell does not draw: the value is checked and
// dropped.
void set_title_bar_zoom_command(CommandCall& call) {
  auto decoded = decode_parameters(call, json_arg<double>("zoom"), window_arg());
  if (!decoded) return call.reject_text(std::move(decoded).error());
  call.resolve(Json(nullptr));
}

// `edited` is part of the page's contract and must be a boolean, but the title alone is shown.
void set_window_title_command(CommandCall& call) {
  auto decoded = decode_parameters(call, json_arg<std::string>("title"), json_arg<bool>("edited"), window_arg());
  if (!decoded) return call.reject_text(std::move(decoded).error());
  auto& [title, edited, window] = *decoded;
  (void)edited;
  AppHandle* app = call.context().app;
  if (app == nullptr || window == nullptr) return call.reject_text("no window to title");
  auto applied = app->set_window_title(window->label(), title);
  if (!applied) return call.reject_text(std::move(applied).error());
  call.resolve(Json(nullptr));
}

// The page shows its own window once its first view is ready; that moment also releases the
// deferred start-up. A start-up failure text from the page has no crash reporter to go to yet.
void reveal_main_window_command(CommandCall& call) {
  auto decoded = decode_parameters(call, optional_arg<std::string>("failure"), state_arg<WindowReveal>("reveal"),
                                   state_arg<LaunchState>("launch"), window_arg());
  if (!decoded) return call.reject_text(std::move(decoded).error());
  auto& [failure, reveal, launch, window] = *decoded;
  (void)failure;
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
