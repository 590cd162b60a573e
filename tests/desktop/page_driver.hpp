#pragma once
// Driving our page inside the real window shell from a test: run the event loop until a
// condition holds, run script in the page, poll a page expression. Every wait has a deadline.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace ondrel::app::page_driver {

using Clock = std::chrono::steady_clock;
// Generous: a deadline only ends a wait that failed, and the machine may be loaded.
inline constexpr auto page_deadline = std::chrono::seconds(60);

// Runs the event loop until `done` holds or the deadline passes.
inline bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = page_deadline) {
  const auto deadline = Clock::now() + limit;
  const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// A call that a page replacement swallows never answers, so each call has its own deadline and
// its answer slot outlives it.
inline Expected<std::string, std::string> in_page(platform::Shell& shell, const std::string& body,
                                                  std::chrono::seconds limit = page_deadline) {
  auto result = std::make_shared<std::optional<Expected<std::string, std::string>>>();
  shell.run_page_function("main", body, [result](Expected<std::string, std::string> value) { *result = std::move(value); });
  if (!pump_until([&] { return result->has_value(); }, limit)) return Unexpected(std::string("no answer from the page"));
  return std::move(**result);
}

// Polls a page expression until it gives `expected`, for as long as `progress` keeps changing: a
// long stream on a loaded machine may take minutes, a stalled one fails after `stall_limit`
// without a change. Answers the last value seen.
inline std::string page_reaches_while_moving(platform::Shell& shell, const std::string& expression,
                                             const std::string& expected, const std::function<long()>& progress,
                                             std::chrono::seconds stall_limit = std::chrono::seconds(90)) {
  long seen = progress();
  auto moved = Clock::now();
  std::string last;
  while (Clock::now() - moved < stall_limit) {
    auto value = in_page(shell, "return " + expression + ";", std::chrono::seconds(2));
    last = value ? *value : "error: " + value.error();
    if (last == expected) return last;
    if (const long now = progress(); now != seen) {
      seen = now;
      moved = Clock::now();
    }
    const auto pause = Clock::now() + std::chrono::milliseconds(50);
    pump_until([&] { return Clock::now() >= pause; });
  }
  return last;
}

// Polls a page expression until it gives `expected`; answers the last value seen.
inline std::string page_reaches(platform::Shell& shell, const std::string& expression, const std::string& expected,
                                std::chrono::seconds limit = page_deadline) {
  return page_reaches_while_moving(shell, expression, expected, [] { return 0L; }, limit);
}

// The toplevel GTK window of the shell's window "main" (the only one in this process).
inline GtkWidget* main_toplevel() {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = all; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window))) {
      found = GTK_WIDGET(window);
    }
  }
  g_list_free(all);
  return found;
}

// Presses the keys together and releases them, as the user does, with the pointer over the window
// (without a window manager the keyboard goes to the window under the pointer).
inline void press(GtkWidget* window, const std::vector<KeySym>& keys) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  XTestFakeMotionEvent(display, -1, x + 200, y + 200, CurrentTime);
  for (auto key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
  }
  XFlush(display);
}

}  // namespace ondrel::app::page_driver
