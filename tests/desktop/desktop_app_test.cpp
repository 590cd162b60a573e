// The real `ondrel` desktop application under a virtual X server, driven only from outside as a
// user and the desktop would drive it: its window on the screen shows our page at the saved
// place, the page's calls through the bridge come back (the store's state band), the link scheme
// gets registered, a second start hands itself over and ends with 0, a close request after the
// reveal is refused, asks the page and saves the window state, and quitting from the page runs
// the exit steps and checkpoints the store. Every wait is on observable state with a deadline.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_state.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto start_deadline = std::chrono::seconds(90);
// The page's title bar (36 pixels along the top) and the store's state band (the status bar,
// 24 pixels along the bottom).
constexpr std::uint32_t page_blue = 0x1D4ED8;
constexpr int title_bar_y = 10;
constexpr std::uint32_t store_bootstrap_green = 0x15803D;
constexpr std::uint32_t store_damaged_rose = 0x9F1239;
constexpr std::uint32_t store_unavailable_amber = 0xA16207;
constexpr int band_height = 24;
// The recovery view: a panel 80 pixels below the title bar with a band of its own colour on top.
constexpr std::uint32_t recovery_orange = 0xC2410C;
constexpr int recovery_band_y = 36 + 80 + 3;

// The page's quit prompt: a dialog of 420 x 170 centred in the window, with a band of its own
// colour along its top and its buttons (96 x 32, 8 apart) 20 pixels in from its lower right corner.
constexpr std::uint32_t quit_prompt_purple = 0x7C3AED;
struct QuitPrompt {
  int band_x, band_y, stay_x, quit_x, buttons_y;
};
QuitPrompt quit_prompt_in(int x, int y, int width, int height) {
  const int centre_x = x + width / 2;
  const int top = y + (height - 170) / 2;
  return {centre_x, top + 3, centre_x + 210 - 20 - 96 - 8 - 48, centre_x + 210 - 20 - 48, top + 170 - 20 - 16};
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = start_deadline) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders of one user of the application: data, config, cache and the private runtime folder.
class UserFolders {
 public:
  UserFolders() {
    char name[] = "/tmp/ondrel-desktop-app-XXXXXX";
    root_ = ::mkdtemp(name);
    for (const char* sub : {"data", "config", "cache", "home"}) fs::create_directories(root_ / sub);
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  ~UserFolders() { fs::remove_all(root_); }

  const fs::path& root() const { return root_; }
  fs::path data_folder() const { return root_ / "data" / "com.ondrel.app"; }

  std::vector<std::string> environment() const {
    std::vector<std::string> env = {
        "XDG_DATA_HOME=" + (root_ / "data").string(),     "XDG_CONFIG_HOME=" + (root_ / "config").string(),
        "XDG_CACHE_HOME=" + (root_ / "cache").string(),   "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
        "HOME=" + (root_ / "home").string(),
        // No session bus: the credential store is unavailable, as on a machine without a keyring,
        // and nothing starts a bus on the test's display.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root_ / "no-bus").string(),
    };
    for (const char* name : {"DISPLAY", "PATH", "LSAN_OPTIONS", "UBSAN_OPTIONS", "ASAN_OPTIONS", "XAUTHORITY"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
  }

 private:
  fs::path root_;
};

// One running `ondrel`; killed when the test ends without having seen it exit.
class OndrelProcess {
 public:
  // `env` replaces the user's variables of the same names; a bare name removes the variable.
  OndrelProcess(const UserFolders& user, const std::vector<std::string>& args, const std::string& log_name,
                const std::vector<std::string>& env = {}) {
    log_ = user.root() / log_name;
    std::vector<std::string> argv_text = {testing::ondrel_binary()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    auto env_text = user.environment();
    for (const auto& entry : env) {
      const std::string name = entry.substr(0, entry.find('='));
      std::erase_if(env_text, [&name](const std::string& have) { return have.rfind(name + "=", 0) == 0; });
      if (entry.find('=') != std::string::npos) env_text.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::chdir(user.root().c_str());
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~OndrelProcess() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  std::string log() const { return read_file(log_); }

  // The exit code once the process has ended, waiting up to `limit`.
  std::optional<int> wait_exit(std::chrono::seconds limit) {
    wait_until(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          }
          return exit_code_.has_value();
        },
        limit);
    return exit_code_;
  }
  bool running() {
    if (exit_code_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return false;
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  fs::path log_;
  std::optional<int> exit_code_;
};

// The test's own connection to the X server: screen pixels and the application's windows.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool open() const { return display_ != nullptr; }

  // One pixel of the screen as 0xRRGGBB: what a screenshot of the whole screen shows there.
  std::optional<std::uint32_t> pixel(int x, int y) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return value;
  }

  bool pixel_becomes(int x, int y, std::uint32_t colour, std::chrono::seconds limit = start_deadline) {
    return wait_until([&] { return pixel(x, y) == colour; }, limit);
  }

  // The top-level window titled "Ondrel" that process `pid` made, if any (shown or not).
  std::optional<Window> window_of(pid_t pid) {
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", True);
    if (pid_atom == None) return std::nullopt;
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count) == 0) {
      return std::nullopt;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data != nullptr) {
        if (items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
          // The toolkit also makes an unmapped group-leader window for the process; skip it.
          char* title = nullptr;
          if (XFetchName(display_, children[i], &title) != 0 && title != nullptr) {
            if (std::string(title) == "Ondrel") found = children[i];
            XFree(title);
          }
        }
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // A click of the first mouse button at a point of the screen, as the user makes it.
  void click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }

  bool viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // What a window manager sends when the user clicks the window's close button.
  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  Display* display_;
};

void write_window_state(const fs::path& data_folder, const WindowState& state) {
  fs::create_directories(data_folder);
  ASSERT_TRUE(save_window_state(data_folder / "window-state.json", state));
}

std::uintmax_t file_size_or_zero(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : size;
}

TEST(DesktopApp, ShowsThePageAtTheSavedPlaceAndTheStoreStateFromTheBridge) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  const WindowState saved{1, 100, 50, 1000, 700, false};
  write_window_state(user.data_folder(), saved);

  OndrelProcess app(user, {}, "first.log");
  // The page revealed its window through reveal_main_window, inside the saved rectangle only.
  ASSERT_TRUE(screen.pixel_becomes(600, 50 + title_bar_y, page_blue)) << app.log();
  EXPECT_EQ(screen.pixel(105, 55), page_blue);
  EXPECT_EQ(screen.pixel(1095, 55), page_blue);
  EXPECT_NE(screen.pixel(95, 45), page_blue);
  EXPECT_NE(screen.pixel(1105, 55), page_blue);
  // The page's get_secure_storage_status call came back through the bridge with "bootstrap": a
  // new store keeps its key in its bootstrap file while no credential store is reachable.
  EXPECT_TRUE(screen.pixel_becomes(600, 50 + 700 - band_height / 2, store_bootstrap_green)) << app.log();
  EXPECT_TRUE(fs::exists(user.data_folder() / "ondrel-metadata.sqlite3"));

  // Once the page has shown its window, the program makes itself the user's "ondrel:" handler.
  const auto entry = user.root() / "data" / "applications" / "com.ondrel.app.url-handler.desktop";
  const auto mimeapps = user.root() / "config" / "mimeapps.list";
  ASSERT_TRUE(wait_until([&] { return fs::exists(entry) && fs::exists(mimeapps); })) << app.log();
  EXPECT_NE(read_file(entry).find("Exec=\"" + fs::canonical(testing::ondrel_binary()).string() + "\" %u\n"),
            std::string::npos)
      << read_file(entry);
  EXPECT_EQ(read_file(mimeapps),
            "[Default Applications]\nx-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n");
  EXPECT_TRUE(app.running()) << app.log();
}

TEST(DesktopApp, SecondStartHandsOverAndTheBackgroundWindowComesForward) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  write_window_state(user.data_folder(), {1, 200, 100, 1000, 700, false});

  // Started by the agent relay: the page loads but the window stays hidden.
  OndrelProcess app(user, {"--mcp-background"}, "first.log");
  const auto wal = user.data_folder() / "ondrel-metadata.sqlite3-wal";
  ASSERT_TRUE(wait_until([&] { return file_size_or_zero(wal) > 0; })) << app.log();
  const auto shown = [&] {
    const auto window = screen.window_of(app.pid());
    return window && screen.viewable(*window);
  };
  EXPECT_FALSE(shown());

  // Another relay start is handed over and ends with 0; it does not bring the window forward.
  OndrelProcess relay(user, {"--mcp-background"}, "relay.log");
  EXPECT_EQ(relay.wait_exit(std::chrono::seconds(30)), 0) << relay.log();
  EXPECT_TRUE(app.running()) << app.log();

  // A start by the user is handed over too, and the running instance shows its window.
  OndrelProcess user_start(user, {"query.sql"}, "second.log");
  EXPECT_EQ(user_start.wait_exit(std::chrono::seconds(30)), 0) << user_start.log();
  EXPECT_TRUE(screen.pixel_becomes(700, 100 + title_bar_y, page_blue)) << app.log();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(app.running()) << app.log();
  // Only one window was ever made: the second starts did not run an application of their own.
  EXPECT_EQ(screen.window_of(relay.pid()), std::nullopt);
  EXPECT_EQ(screen.window_of(user_start.pid()), std::nullopt);
}

TEST(DesktopApp, CloseAfterTheRevealIsRefusedAndSavesTheWindowState) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  const WindowState saved{1, 120, 80, 1100, 720, false};
  write_window_state(user.data_folder(), saved);
  const auto state_file = user.data_folder() / "window-state.json";

  OndrelProcess app(user, {}, "first.log");
  ASSERT_TRUE(screen.pixel_becomes(620, 80 + title_bar_y, page_blue)) << app.log();
  const auto window = screen.window_of(app.pid());
  const auto prompt = quit_prompt_in(120, 80, 1100, 720);
  ASSERT_TRUE(window);

  // The close is refused (the page is asked instead) and the tracked state is written.
  fs::remove(state_file);
  screen.request_close(*window);
  EXPECT_TRUE(screen.pixel_becomes(prompt.band_x, prompt.band_y, quit_prompt_purple)) << app.log();
  ASSERT_TRUE(wait_until([&] { return fs::exists(state_file) && load_window_state(state_file).has_value(); }))
      << app.log();
  EXPECT_EQ(load_window_state(state_file), saved) << read_file(state_file);
  EXPECT_EQ(read_file(state_file),
            "{\n  \"version\": 1,\n  \"x\": 120,\n  \"y\": 80,\n  \"width\": 1100,\n  \"height\": 720,\n"
            "  \"maximized\": false\n}");
  EXPECT_TRUE(app.running()) << app.log();
}

TEST(DesktopApp, QuitFromThePagePromptRunsTheExitStepsAndCheckpointsTheStore) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  const WindowState saved{1, 300, 150, 1000, 700, false};
  write_window_state(user.data_folder(), saved);
  const auto store = user.data_folder() / "ondrel-metadata.sqlite3";
  const auto wal = user.data_folder() / "ondrel-metadata.sqlite3-wal";

  OndrelProcess app(user, {}, "first.log");
  ASSERT_TRUE(screen.pixel_becomes(800, 150 + title_bar_y, page_blue)) << app.log();
  const auto prompt = quit_prompt_in(300, 150, 1000, 700);
  // The store has opened and written its first pages to the write-ahead log.
  ASSERT_TRUE(wait_until([&] { return file_size_or_zero(wal) > 0; })) << app.log();
  const auto window = screen.window_of(app.pid());
  ASSERT_TRUE(window);

  // Closing the shown window asks the page; "Stay" keeps everything as it was.
  screen.request_close(*window);
  ASSERT_TRUE(screen.pixel_becomes(prompt.band_x, prompt.band_y, quit_prompt_purple)) << app.log();
  screen.click(prompt.stay_x, prompt.buttons_y);
  ASSERT_TRUE(screen.pixel_becomes(800, 150 + title_bar_y, page_blue)) << app.log();
  EXPECT_NE(screen.pixel(prompt.band_x, prompt.band_y), quit_prompt_purple);
  EXPECT_TRUE(app.running());

  // "Quit" closes through the backend's command: the exit steps run and the process ends with 0.
  screen.request_close(*window);
  ASSERT_TRUE(screen.pixel_becomes(prompt.band_x, prompt.band_y, quit_prompt_purple)) << app.log();
  fs::remove(user.data_folder() / "window-state.json");
  screen.click(prompt.quit_x, prompt.buttons_y);
  EXPECT_EQ(app.wait_exit(std::chrono::seconds(30)), 0) << app.log();
  EXPECT_EQ(load_window_state(user.data_folder() / "window-state.json"), saved);
  EXPECT_TRUE(fs::exists(store));
  EXPECT_EQ(file_size_or_zero(wal), 0u) << "the exit left content in the write-ahead log";
  EXPECT_EQ(app.log().find("exit steps did not all finish"), std::string::npos) << app.log();

  // The ended instance left nothing that a new start could mistake for a running one.
  OndrelProcess again(user, {}, "again.log");
  EXPECT_TRUE(screen.pixel_becomes(800, 150 + title_bar_y, page_blue)) << again.log();
  EXPECT_TRUE(again.running()) << again.log();
}

// How many lines of the text begin with `prefix`.
std::size_t lines_starting(const std::string& text, const std::string& prefix) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// A key file beside the store, so that the start goes on to open the store.
void plant_key_file(const fs::path& folder) {
  std::string key(33, '\x5a');
  key[0] = '\x01';
  std::ofstream(folder / "metadata.bootstrap", std::ios::binary) << key;
  fs::permissions(folder / "metadata.bootstrap", fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DesktopApp, AStoreThatDoesNotOpenIsShownAsItIsWithItsReason) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> plant;
    std::uint32_t band;
    const char* line;
    bool recovery;
  };
  const std::vector<Case> cases = {
      {"a plain SQLite file where the store should be",
       [](const fs::path& folder) {
         std::string plain = "SQLite format 3";
         plain.push_back('\0');
         plain += std::string(4096 - plain.size(), '\0');
         std::ofstream(folder / "ondrel-metadata.sqlite3", std::ios::binary) << plain;
       },
       store_damaged_rose,
       "Ondrel's local store did not open: Ondrel could not unlock its encrypted local data. (its first page could "
       "not be read: ",
       true},
      {"a folder where the store should be",
       [](const fs::path& folder) { fs::create_directory(folder / "ondrel-metadata.sqlite3"); },
       store_unavailable_amber,
       "Ondrel's local store did not open: Ondrel could not access saved connections. (ondrel-metadata.sqlite3 could "
       "not be opened: unable to open database file (Is a directory))",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserFolders user;
    write_window_state(user.data_folder(), {1, 100, 50, 1000, 700, false});
    plant_key_file(user.data_folder());
    c.plant(user.data_folder());
    OndrelProcess app(user, {}, "first.log");
    ASSERT_TRUE(screen.pixel_becomes(600, 50 + title_bar_y, page_blue)) << app.log();
    // The band says what the store is, not where its key lives.
    EXPECT_TRUE(screen.pixel_becomes(600, 50 + 700 - band_height / 2, c.band)) << app.log();
    // The recovery view (with its Start fresh) only for a store that cannot be read; one that
    // cannot be reached is not set aside.
    if (c.recovery) {
      EXPECT_EQ(screen.pixel(600, 50 + recovery_band_y), recovery_orange) << app.log();
    } else {
      EXPECT_NE(screen.pixel(600, 50 + recovery_band_y), recovery_orange) << app.log();
    }
    // The reason reached the error stream once.
    EXPECT_EQ(lines_starting(app.log(), "Ondrel's local store did not open: "), 1u) << app.log();
    EXPECT_EQ(lines_starting(app.log(), c.line), 1u) << app.log();
    EXPECT_TRUE(app.running()) << app.log();
  }
}

TEST(DesktopApp, ConcurrentFirstStartsPastTheSingleInstanceGuardRunOneInstance) {
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  write_window_state(user.data_folder(), {1, 100, 50, 1000, 700, false});
  // Each start has a runtime folder of its own, so none of them finds the others' guard.
  std::vector<std::unique_ptr<OndrelProcess>> starts;
  for (int i = 0; i < 6; ++i) {
    const auto runtime = user.root() / ("runtime-" + std::to_string(i));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    starts.push_back(std::make_unique<OndrelProcess>(user, std::vector<std::string>{},
                                                     "start-" + std::to_string(i) + ".log",
                                                     std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.string()}));
  }
  const std::string refusal = "Ondrel is already running with the data folder " + user.data_folder().string() +
                              " (its local store is held by another Ondrel process); this start ends";
  std::size_t refused = 0;
  OndrelProcess* running = nullptr;
  for (auto& start : starts) {
    // A refused start ends at once; the one that runs keeps running.
    if (auto code = start->wait_exit(std::chrono::seconds(20))) {
      EXPECT_EQ(*code, 1) << start->log();
      EXPECT_EQ(lines_starting(start->log(), refusal), 1u) << start->log();
      EXPECT_EQ(screen.window_of(start->pid()), std::nullopt);
      ++refused;
    } else {
      EXPECT_EQ(running, nullptr) << "two starts run at once";
      running = start.get();
    }
  }
  EXPECT_EQ(refused, starts.size() - 1);
  ASSERT_NE(running, nullptr);
  // The one instance opened the store that was made with the key on disk.
  EXPECT_TRUE(screen.pixel_becomes(600, 50 + 700 - band_height / 2, store_bootstrap_green)) << running->log();
  EXPECT_EQ(running->log().find("Ondrel's local store did not open"), std::string::npos) << running->log();
}

TEST(DesktopApp, AStartWithoutTheGuardRunsOnlyWhileItCanHoldTheStore) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting a folder of another user needs root";
  Screen screen;
  ASSERT_TRUE(screen.open());
  UserFolders user;
  write_window_state(user.data_folder(), {1, 100, 50, 1000, 700, false});
  // Without a runtime folder the guard would use one in the temporary folder, which another user
  // made first: the guard cannot be had.
  const auto tmp = user.root() / "tmp";
  fs::create_directories(tmp / ("com.ondrel.app-" + std::to_string(::geteuid())));
  ASSERT_EQ(::chown((tmp / ("com.ondrel.app-" + std::to_string(::geteuid()))).c_str(), 65534, 65534), 0);
  const std::vector<std::string> no_guard = {"XDG_RUNTIME_DIR", "TMPDIR=" + tmp.string()};

  OndrelProcess first(user, {}, "first.log");
  ASSERT_TRUE(screen.pixel_becomes(600, 50 + title_bar_y, page_blue)) << first.log();
  OndrelProcess blocked(user, {}, "blocked.log", no_guard);
  EXPECT_EQ(blocked.wait_exit(std::chrono::seconds(30)), 1) << blocked.log();
  EXPECT_EQ(lines_starting(blocked.log(), "Ondrel is already running with the data folder "), 1u) << blocked.log();
  EXPECT_TRUE(first.running());

  // Once nothing holds the store, such a start runs, and says that it runs without the guard.
  ::kill(first.pid(), SIGKILL);
  first.wait_exit(std::chrono::seconds(30));
  OndrelProcess alone(user, {}, "alone.log", no_guard);
  EXPECT_TRUE(screen.pixel_becomes(600, 50 + 700 - band_height / 2, store_bootstrap_green)) << alone.log();
  EXPECT_TRUE(alone.running()) << alone.log();
  EXPECT_EQ(lines_starting(alone.log(), "Ondrel runs without its single-instance guard: "), 1u) << alone.log();
}

}  // namespace
}  // namespace ondrel::app
