// Reading, judging and writing the remembered geometry of the main window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_state.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

using platform::ScreenRect;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/ondrel-window-state-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(WindowStateFile, ParsesObjectsAndArraysAndRejectsEverythingElse) {
  struct Case {
    const char* text;
    std::optional<WindowState> expected;
  };
  const WindowState sample{1, 10, 20, 1000, 700, false};
  const std::vector<Case> cases = {
      {R"({"version":1,"x":10,"y":20,"width":1000,"height":700,"maximized":false})", sample},
      {R"(  {"maximized":false,"height":700,"width":1000,"y":20,"x":10,"version":1}  )", sample},
      {R"({"version":1,"x":10,"y":20,"width":1000,"height":700,"maximized":false,"extra":{"a":[1]}})", sample},
      {"[1, 10, 20, 1000, 700, false]", sample},
      {"\n[1,10,20,1000,700,false]\n", sample},
      {R"({"version":1,"x":-2147483648,"y":2147483647,"width":4294967295,"height":0,"maximized":true})",
       WindowState{1, -2147483648, 2147483647, 4294967295u, 0, true}},
      // A missing, repeated or mistyped key, trailing bytes, wrong shapes.
      {R"({"version":1,"x":10,"y":20,"width":1000,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"x":11,"y":20,"width":1000,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":1000,"height":700,"maximized":false}x)", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":1000,"height":700,"maximized":false}{})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":-1000,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":1000.5,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":1000.0,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":2147483648,"y":20,"width":1000,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":4294967296,"height":700,"maximized":false})", std::nullopt},
      {R"({"version":1,"x":10,"y":20,"width":1000,"height":700,"maximized":0})", std::nullopt},
      {R"({"version":"1","x":10,"y":20,"width":1000,"height":700,"maximized":false})", std::nullopt},
      {"[1, 10, 20, 1000, 700]", std::nullopt},
      {"[1, 10, 20, 1000, 700, false, 1]", std::nullopt},
      {"[1, 10, 20, 1000, 700, false]]", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
      {"\"window\"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_window_state(c.text), c.expected) << c.text;
  }
}

TEST(WindowStateFile, UsableOnlyForVersionOneWithinTheSizeBounds) {
  struct Case {
    WindowState state;
    bool usable;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0, 900, 600, false}, true},     {{1, 0, 0, 16384, 16384, true}, true},
      {{1, 0, 0, 899, 600, true}, false},     {{1, 0, 0, 900, 599, false}, false},
      {{1, 0, 0, 16385, 800, false}, false},  {{1, 0, 0, 1200, 16385, false}, false},
      {{2, 0, 0, 1200, 800, false}, false},   {{0, 0, 0, 1200, 800, false}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_usable_window_state(c.state), c.usable) << c.state.version << " " << c.state.width << "x" << c.state.height;
  }
}

TEST(WindowStateFile, WritesPrettyPrintedKeysInFieldOrder) {
  EXPECT_EQ(serialize_window_state({1, -8, 12, 1600, 900, true}),
            "{\n  \"version\": 1,\n  \"x\": -8,\n  \"y\": 12,\n  \"width\": 1600,\n  \"height\": 900,\n"
            "  \"maximized\": true\n}");
}

TEST(WindowStateFile, RoundTripThroughTheFileAndIgnoresUnusableFiles) {
  TempDir dir;
  const auto file = dir.path() / std::string(window_state_file_name);
  EXPECT_EQ(load_window_state(file), std::nullopt);  // missing

  const WindowState state{1, 40, -30, 1280, 720, false};
  ASSERT_TRUE(save_window_state(file, state));
  EXPECT_EQ(load_window_state(file), state);
  // Rewritten in place: a shorter state leaves nothing of the longer one behind.
  ASSERT_TRUE(save_window_state(file, {1, 0, 0, 900, 600, true}));
  EXPECT_EQ(load_window_state(file), (WindowState{1, 0, 0, 900, 600, true}));

  std::ofstream(file, std::ios::trunc) << R"({"version":1,"x":0,"y":0,"width":899,"height":700,"maximized":true})";
  EXPECT_EQ(load_window_state(file), std::nullopt);

  const auto fixture = std::filesystem::path(testing::fixtures_dir()) / "app" / "window-state-maximized.json";
  EXPECT_EQ(load_window_state(fixture), (WindowState{1, -8, -8, 1600, 900, true}));
  EXPECT_EQ(serialize_window_state(*load_window_state(fixture)) + "\n", read_file(fixture));

  EXPECT_FALSE(save_window_state(dir.path() / "missing" / "window-state.json", state));
}

TEST(WindowStateFile, SavingReplacesALinkAtTheNameInsteadOfWritingThroughIt) {
  TempDir dir;
  const auto victim = dir.path() / "someone-elses-file";
  std::ofstream(victim) << "keep me";
  const auto file = dir.path() / std::string(window_state_file_name);
  std::filesystem::create_symlink(victim, file);

  const WindowState state{1, 10, 20, 1000, 700, false};
  ASSERT_TRUE(save_window_state(file, state));
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(load_window_state(file), state);
  // Whatever the umask, only the user reads it, and no temporary file stays behind.
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(WindowRestore, PositionNeedsSixtyFourByThirtyTwoPixelsOnSomeWorkArea) {
  const std::vector<ScreenRect> one_screen = {{0, 0, 1920, 1040}};
  const std::vector<ScreenRect> two_screens = {{0, 0, 1920, 1040}, {1920, -200, 2560, 1400}};
  struct Case {
    WindowState state;
    std::vector<ScreenRect> areas;
    bool visible;
  };
  const std::vector<Case> cases = {
      {{1, 100, 100, 1200, 800, false}, one_screen, true},
      {{1, 1920 - 64, 100, 1200, 800, false}, one_screen, true},   // exactly 64 across
      {{1, 1920 - 63, 100, 1200, 800, false}, one_screen, false},  // only 63 across
      {{1, -1200 + 64, 100, 1200, 800, false}, one_screen, true},
      {{1, -1200 + 63, 100, 1200, 800, false}, one_screen, false},
      {{1, 100, 1040 - 32, 1200, 800, false}, one_screen, true},   // exactly 32 down
      {{1, 100, 1040 - 31, 1200, 800, false}, one_screen, false},
      {{1, 100, -800 + 31, 1200, 800, false}, one_screen, false},
      {{1, 2500, 0, 1200, 800, false}, two_screens, true},
      {{1, 5000, 0, 1200, 800, false}, two_screens, false},
      // Far-off coordinates must not overflow the overlap arithmetic.
      {{1, 2147483647, 2147483647, 16384, 16384, false}, one_screen, false},
      {{1, -2147483647 - 1, 0, 16384, 16384, false}, one_screen, false},
      // Without a monitor list every position counts as visible.
      {{1, 90000, 90000, 1200, 800, false}, {}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_position_visible(c.state, c.areas), c.visible) << c.state.x << "," << c.state.y;
  }
}

TEST(WindowRestore, PlanAppliesSizePositionAndMaximizedTogetherOrNotAtAll) {
  const std::vector<ScreenRect> screen = {{0, 0, 1920, 1040}};

  auto maximized = plan_window_restore(WindowState{1, -8, -8, 1600, 900, true}, screen);
  ASSERT_TRUE(maximized.size && maximized.position);
  EXPECT_EQ(maximized.size->width, 1600u);
  EXPECT_EQ(maximized.size->height, 900u);
  EXPECT_EQ(maximized.position->x, -8);
  EXPECT_EQ(maximized.position->y, -8);
  EXPECT_TRUE(maximized.maximize);

  auto off_screen = plan_window_restore(WindowState{1, 1920 - 63, 0, 1200, 800, true}, screen);
  EXPECT_TRUE(off_screen.size);
  EXPECT_FALSE(off_screen.position);
  EXPECT_TRUE(off_screen.maximize);

  for (const auto& unusable : {WindowState{2, 0, 0, 1200, 800, true}, WindowState{1, 0, 0, 899, 800, true},
                               WindowState{1, 0, 0, 1200, 16385, true}}) {
    auto plan = plan_window_restore(unusable, screen);
    EXPECT_FALSE(plan.size);
    EXPECT_FALSE(plan.position);
    EXPECT_FALSE(plan.maximize);
  }
  auto nothing = plan_window_restore(std::nullopt, screen);
  EXPECT_FALSE(nothing.size || nothing.position || nothing.maximize);
}

TEST(WindowRestore, TrackedStateAfterRestore) {
  const WindowGeometry current{300, 200, 1200, 800};
  EXPECT_EQ(initial_tracked_state(WindowState{1, -8, -8, 1600, 900, true}, current),
            (WindowState{1, -8, -8, 1600, 900, true}));
  EXPECT_EQ(initial_tracked_state(WindowState{1, 5, 6, 1600, 900, false}, current),
            (WindowState{1, 300, 200, 1200, 800, false}));
  EXPECT_EQ(initial_tracked_state(std::nullopt, current), (WindowState{1, 300, 200, 1200, 800, false}));
  EXPECT_EQ(initial_tracked_state(std::nullopt, std::nullopt), fallback_window_state);
  EXPECT_EQ(fallback_window_state, (WindowState{1, 0, 0, 1200, 800, false}));
}

TEST(WindowRestore, TrackingFreezesWhileMaximizedAndSavesTheCurrentFlag) {
  TempDir dir;
  WindowStateTracker tracker(dir.path() / "window-state.json", {1, 10, 10, 1000, 700, false});

  tracker.record_geometry(false, WindowGeometry{20, 30, 1100, 750});
  EXPECT_EQ(tracker.tracked(), (WindowState{1, 20, 30, 1100, 750, false}));
  tracker.record_geometry(true, WindowGeometry{0, 0, 1920, 1040});  // maximized: frozen
  EXPECT_EQ(tracker.tracked(), (WindowState{1, 20, 30, 1100, 750, false}));
  tracker.record_geometry(false, std::nullopt);                        // unreadable geometry
  EXPECT_EQ(tracker.tracked(), (WindowState{1, 20, 30, 1100, 750, false}));
  tracker.record_geometry(std::nullopt, WindowGeometry{40, 50, 1300, 760});  // unknown: not maximized
  EXPECT_EQ(tracker.tracked(), (WindowState{1, 40, 50, 1300, 760, false}));

  tracker.record_geometry(true, WindowGeometry{0, 0, 1920, 1040});
  ASSERT_TRUE(tracker.save(true));
  EXPECT_EQ(load_window_state(tracker.file()), (WindowState{1, 40, 50, 1300, 760, true}));
}

}  // namespace
}  // namespace ondrel::app
