// Our page in the real window shell under a virtual X server: the window starts hidden, the page
// reveals it through the command bridge, calls are decided by the grant table, errors keep their
// JSON type, events reach the page, the page's policy header is in force, and the window follows
// the close rule and its saved geometry. Waits are on observable state with deadlines.

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_config.hpp"
#include "app/command_bridge.hpp"
#include "app/main_window_tracking.hpp"
#include "app/native_menu.hpp"
#include "app/shell_options.hpp"
#include "app/window_state.hpp"
#include "platform/shell.hpp"
#include "page_driver.hpp"

namespace ondrel::app {
namespace {

using page_driver::Clock;
using page_driver::in_page;
using page_driver::page_reaches;
using page_driver::pump_until;
using platform::BridgeCall;
using platform::BridgeReply;
using platform::Shell;

constexpr std::uint32_t page_blue = 0xFF1D4ED8;  // the page's title bar, as cairo stores it

std::string invoke(Shell& shell, const std::string& command, const std::string& args = "{}") {
  auto value = in_page(shell, "return await window.__ONDREL__.invoke(" + nlohmann::json(command).dump() + ", " +
                                  args + ").then((v) => ({resolved: v}), (e) => ({rejected: e}));");
  return value ? *value : "page error: " + value.error();
}

std::optional<std::uint32_t> pixel_at(const std::string& png, int x, int y) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  std::optional<std::uint32_t> pixel;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(image) &&
      y < cairo_image_surface_get_height(image)) {
    cairo_surface_flush(image);
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    pixel = reinterpret_cast<const std::uint32_t*>(row)[x] | 0xFF000000u;
  }
  cairo_surface_destroy(image);
  return pixel;
}

// One pixel of the screen (the root window), as 0xFFRRGGBB.
std::optional<std::uint32_t> screen_pixel(int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (shot == nullptr) return std::nullopt;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  const std::uint32_t pixel = 0xFF000000u | (static_cast<std::uint32_t>(p[0]) << 16) |
                              (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
  g_object_unref(shot);
  return pixel;
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/ondrel-desktop-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The main window with our page and a small set of application commands.
struct DesktopUnderTest {
  std::unique_ptr<Shell> shell;
  bool revealed = false;
  int reveal_calls = 0;

  DesktopUnderTest() {
    auto made = platform::make_shell(desktop_shell_options(app_config()));
    if (!made) {
      ADD_FAILURE() << made.error();
      return;
    }
    shell = std::move(*made);
    shell->set_command_handler(make_command_bridge(*shell, [this](const BridgeCall& call, BridgeReply& reply) {
      if (call.command == "reveal_main_window") {
        ++reveal_calls;
        revealed = true;
        auto shown = shell->show("main");
        shown ? reply.resolve("null") : reply.reject_text(shown.error());
        return true;
      }
      if (call.command == "echo_from_worker") {
        // Answered from another thread, as the command tasks do.
        std::thread([reply = std::move(reply), args = call.args_json]() mutable { reply.resolve(args); }).detach();
        return true;
      }
      if (call.command == "drop_the_reply") return true;  // taken but never answered
      if (call.command == "fail_with_error_object") {
        reply.reject(R"({"code":"profile_not_found","message":"This saved connection is no longer available."})");
        return true;
      }
      return false;
    }));
  }
};

TEST(DesktopWindow, PageRevealsTheHiddenWindowAndTalksThroughTheBridge) {
  DesktopUnderTest desktop;
  ASSERT_TRUE(desktop.shell);
  Shell& shell = *desktop.shell;
  ASSERT_TRUE(shell.has_window("main"));
  EXPECT_EQ(shell.is_visible("main").value_or(true), false);  // created hidden

  ASSERT_EQ(page_reaches(shell, "document.body.dataset.bridge", "\"connected\""), "\"connected\"");
  EXPECT_EQ(desktop.reveal_calls, 1);
  EXPECT_EQ(shell.is_visible("main").value_or(false), true);
  EXPECT_EQ(in_page(shell, "return document.querySelector('.title-bar .product').textContent;").value_or(""),
            "\"Ondrel\"");
  EXPECT_EQ(in_page(shell, "return document.body.dataset.version;").value_or(""), "\"1.0.0\"");

  struct Case {
    std::string command;
    std::string args;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"plugin:opener|open_url", R"({"url":"https://example.com/"})",
       R"({"rejected":"Command plugin:opener|open_url not allowed by ACL"})"},
      {"plugin:window|maximize", "{}", R"({"rejected":"Command plugin:window|maximize not allowed by ACL"})"},
      {"plugin:window|is_maximized", "{}", R"({"resolved":false})"},
      {"plugin:notification|notify", "{}", R"({"rejected":"Command plugin:notification|notify not found"})"},
      {"no_such_command", "{}", R"({"rejected":"Command no_such_command not found"})"},
      {"echo_from_worker", R"({"profileId":"p1","ids":[1,2.5,null],"text":"\u00e9\u2028"})",
       R"({"resolved":{"profileId":"p1","ids":[1,2.5,null],"text":"é\u2028"}})"},
      {"drop_the_reply", "{}", R"({"rejected":"The command ended without an answer"})"},
      {"fail_with_error_object", "{}",
       R"({"rejected":{"code":"profile_not_found","message":"This saved connection is no longer available."}})"},
  };
  for (const auto& c : cases) {
    auto answer = invoke(shell, c.command, c.args);
    EXPECT_EQ(nlohmann::json::parse(answer, nullptr, false), nlohmann::json::parse(c.answer)) << c.command << ": " << answer;
  }

  // The policy header is in force: an inline script without a hash does not run.
  EXPECT_EQ(in_page(shell,
                    "const s = document.createElement('script'); s.textContent = 'window.inlineRan = true';"
                    "document.head.appendChild(s); return window.inlineRan === true;")
                .value_or("?"),
            "false");
  EXPECT_EQ(in_page(shell, "return location.href;").value_or(""), "\"ondrel-app://localhost/index.html\"");

  // Navigation away from our own origin is refused; our own pages still load.
  int loads_started = 0;
  shell.set_page_load_handler([&](std::string_view, bool finished) { loads_started += finished ? 0 : 1; });
  for (const char* away : {"https://example.com/", "file:///etc/hostname", "data:text/html,away"}) {
    ASSERT_TRUE(in_page(shell, std::string("location.href = '") + away + "'; return 1;"));
    EXPECT_EQ(in_page(shell, "return location.href;").value_or(""), "\"ondrel-app://localhost/index.html\"") << away;
  }
  EXPECT_EQ(loads_started, 0);
  ASSERT_TRUE(in_page(shell, "location.href = '/index.html?again'; return 1;"));
  ASSERT_TRUE(pump_until([&] { return loads_started == 1; }));
  // Wait for the new page itself, not the old one that is still shown while it loads.
  ASSERT_EQ(page_reaches(shell, "location.search", "\"?again\""), "\"?again\"");
  ASSERT_EQ(page_reaches(shell, "document.body.dataset.bridge", "\"connected\""), "\"connected\"");
  EXPECT_EQ(desktop.reveal_calls, 2);

  // The virtual screen is the one monitor; the menu installs with its accelerators.
  auto areas = shell.monitor_work_areas();
  ASSERT_TRUE(areas);
  EXPECT_EQ(*areas, (std::vector<platform::ScreenRect>{{0, 0, 1920, 1080}}));
  EXPECT_TRUE(shell.set_menu(built_in_menu(), false));

  // Events reach the page by name.
  ASSERT_TRUE(shell.emit("native-menu-command", "\"close-tab\""));
  ASSERT_EQ(page_reaches(shell, "document.body.dataset.lastEvent", R"("native-menu-command")"),
            R"("native-menu-command")");
  EXPECT_FALSE(shell.emit("native-menu-command", "{not json"));

  // What the web view shows, and what the screen shows: the page's title bar.
  TempDir dir;
  const std::string snapshot = (dir.path() / "page.png").string();
  auto captured = std::make_shared<std::optional<Expected<void, std::string>>>();
  shell.capture_page("main", snapshot, [captured](Expected<void, std::string> done) { *captured = std::move(done); });
  ASSERT_TRUE(pump_until([&] { return captured->has_value(); }));
  ASSERT_TRUE(**captured) << (*captured)->error();
  EXPECT_EQ(pixel_at(snapshot, 600, 18), page_blue);

  // The X server's own framebuffer, as a screenshot of the whole screen sees it.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  std::optional<std::uint32_t> centre;
  while (Clock::now() < deadline) {
    pump_until([] { return true; }, std::chrono::seconds(0));
    // The 1200 x 800 window is centred on the 1920 x 1080 screen: its title bar is at y 140 to 176.
    if ((centre = screen_pixel(960, 150)) == page_blue) break;
  }
  EXPECT_EQ(centre, page_blue) << "the window with the page is not on the screen";
}

TEST(DesktopWindow, RestoresSavedGeometryAndFollowsTheCloseRule) {
  TempDir dir;
  const auto file = dir.path() / "window-state.json";
  ASSERT_TRUE(save_window_state(file, {1, 100, 60, 1000, 700, false}));

  DesktopUnderTest desktop;
  ASSERT_TRUE(desktop.shell);
  Shell& shell = *desktop.shell;
  auto tracker = restore_main_window(shell, file);
  EXPECT_EQ(tracker->tracked(), (WindowState{1, 100, 60, 1000, 700, false}));
  track_main_window(shell, tracker, [&] { return desktop.revealed; });
  ASSERT_EQ(page_reaches(shell, "document.body.dataset.bridge", "\"connected\""), "\"connected\"");

  ASSERT_TRUE(pump_until([&] {
    auto geometry = shell.geometry("main");
    return geometry && geometry->inner.width == 1000 && geometry->inner.height == 700;
  }));
  EXPECT_EQ(in_page(shell, "return [window.innerWidth, window.innerHeight];").value_or(""), "[1000,700]");

  // A resize is tracked; the window never gets smaller than its minimum.
  ASSERT_TRUE(shell.set_inner_size("main", 1100, 720));
  ASSERT_TRUE(pump_until([&] { return tracker->tracked().width == 1100 && tracker->tracked().height == 720; }));
  ASSERT_TRUE(shell.set_inner_size("main", 400, 300));
  ASSERT_TRUE(pump_until([&] {
    auto geometry = shell.geometry("main");
    return geometry && geometry->inner.width == 900 && geometry->inner.height == 600;
  }));

  // After the page has shown the window, closing it asks the page and saves the state.
  std::filesystem::remove(file);
  ASSERT_TRUE(shell.request_close("main"));
  ASSERT_EQ(page_reaches(shell, "document.body.dataset.lastEvent", "\"request-application-quit\""), "\"request-application-quit\"");
  EXPECT_TRUE(shell.has_window("main"));
  const auto saved = load_window_state(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, tracker->tracked());

  // Before the page has shown it, the close goes ahead (and is saved too); the last window
  // closing ends the event loop.
  desktop.revealed = false;
  std::filesystem::remove(file);
  ASSERT_TRUE(shell.request_close("main"));
  ASSERT_TRUE(pump_until([&] { return !shell.has_window("main"); }));
  EXPECT_TRUE(load_window_state(file));
  EXPECT_EQ(shell.run(), 0);
}

}  // namespace
}  // namespace ondrel::app
