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
#include "page_driver.hpp"

namespace ondrel::app {
namespace {

using page_driver::main_toplevel;
using page_driver::press;
using page_driver::pump_until;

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
