// The native menu's shortcuts work while its bar is hidden, and a rebuilt menu leaves no
// shortcut of the old one behind.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/native_menu.hpp"
#include "app/shell_options.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {
namespace {

using Clock = std::chrono::steady_clock;

bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + limit;
  const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// The toplevel GTK window of the shell's window "main" (the only one in this process).
GtkWidget* main_toplevel() {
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
void press(GtkWidget* window, const std::vector<KeySym>& keys) {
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

TEST(NativeMenu, ShortcutsWorkWithTheMenuBarHidden) {
  auto made = platform::make_shell(desktop_shell_options(app_config()));
  ASSERT_TRUE(made) << made.error();
  platform::Shell& shell = **made;
  std::vector<std::string> activated;
  shell.set_menu_handler([&](std::string_view id) { activated.emplace_back(id); });
  ASSERT_TRUE(shell.set_menu(built_in_menu(), false));
  ASSERT_TRUE(shell.show("main"));
  GtkWidget* window = nullptr;
  ASSERT_TRUE(pump_until([&] { return (window = main_toplevel()) != nullptr && gtk_widget_get_mapped(window); }));

  press(window, {XK_Control_L, XK_w});
  ASSERT_TRUE(pump_until([&] { return activated.size() == 1; })) << "Ctrl+W did nothing";
  press(window, {XK_Control_L, XK_Shift_L, XK_t});
  ASSERT_TRUE(pump_until([&] { return activated.size() == 2; })) << "Ctrl+Shift+T did nothing";
  EXPECT_EQ(activated, (std::vector<std::string>{"close-tab", "reopen-closed-tab"}));

  // A menu built again replaces the shortcuts: one activation per key press, none for a
  // shortcut the new menu does not have.
  ASSERT_TRUE(shell.set_menu({{"File", {{"close-tab", "Close current tab", "CmdOrCtrl+W"}}}}, false));
  activated.clear();
  press(window, {XK_Control_L, XK_Shift_L, XK_t});
  press(window, {XK_Control_L, XK_w});
  ASSERT_TRUE(pump_until([&] { return !activated.empty(); }));
  pump_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(activated, std::vector<std::string>{"close-tab"});
}

}  // namespace
}  // namespace ondrel::app
