#pragma once
// The desktop shell: windows that show our page in the system's web view, the page's command
// bridge, events to the page, and the native menu. The core never sees the window system; each
// operating system has its own implementation (GTK and WebKitGTK on Linux).
//
// Threads: the shell runs its event loop on the thread that calls run(). post(), emit() and
// BridgeReply may be used from any thread; everything else only on the event-loop thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "platform/screen_geometry.hpp"

namespace ondrel::platform {

struct MenuItem {
  std::string id;
  std::string label;
  std::string accelerator;  // "CmdOrCtrl+Shift+T" form; empty for none
};

struct MenuSubmenu {
  std::string label;
  std::vector<MenuItem> items;
};

// A file of the page bundle, served from memory.
struct PageAsset {
  std::string_view mime_type;
  std::string_view bytes;
};

// Looks up a bundle path such as "/index.html".
using AssetResolver = std::function<std::optional<PageAsset>(std::string_view path)>;

struct WindowSpec {
  std::string label;
  std::string page;  // bundle path of the window's page, without the leading "/"
  std::string title;
  int width = 800;   // inner size at creation, logical pixels
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool centered = true;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
};

struct ShellOptions {
  std::vector<WindowSpec> windows;
  AssetResolver assets;
  std::string content_security_policy;  // the response header of every bundle file
};

// One call of the page: a command name and its JSON arguments.
struct BridgeCall {
  std::string window_label;   // the window holding the calling web view
  std::string webview_label;
  bool local_origin = false;  // the calling page is our own page served from the bundle
  std::string command;
  std::string args_json;
};

// Answers one page call exactly once. The value is JSON text; a rejection keeps its JSON type, so
// the page tells a plain-text failure from an error object. Dropping an unanswered reply rejects
// the call, so that no page promise waits for ever.
class BridgeReply {
 public:
  using Sender = std::function<void(bool resolved, std::string json)>;

  explicit BridgeReply(Sender sender);
  BridgeReply(BridgeReply&&) noexcept;
  BridgeReply& operator=(BridgeReply&&) noexcept;
  BridgeReply(const BridgeReply&) = delete;
  BridgeReply& operator=(const BridgeReply&) = delete;
  ~BridgeReply();

  void resolve(std::string json);
  void reject(std::string json);
  // Rejects with a JSON string holding `text`.
  void reject_text(std::string_view text);
  bool answered() const { return !sender_; }

 private:
  Sender sender_;
};

enum class WindowEventKind { moved, resized, scale_changed, close_requested };

struct WindowEvent {
  WindowEventKind kind;
};

struct WindowGeometryReading {
  ScreenRect outer;         // outer frame position (width/height unused)
  ScreenRect inner;         // inner area size (x/y unused)
};

class Shell {
 public:
  // Returns false when the command is unknown; the shell then rejects the call with
  // "Command NAME not found". When it returns true the handler owns the answer.
  using CommandHandler = std::function<bool(const BridgeCall& call, BridgeReply& reply)>;
  // Returns true to prevent a close request.
  using WindowEventHandler = std::function<bool(const WindowEvent& event)>;
  using MenuHandler = std::function<void(std::string_view item_id)>;
  using PageLoadHandler = std::function<void(std::string_view window_label, bool finished)>;
  // Returns true to prevent the exit that request_exit() asked for.
  using ExitRequestHandler = std::function<bool(int exit_code)>;

  virtual ~Shell() = default;

  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_window_event_handler(std::string_view label, WindowEventHandler handler) = 0;
  virtual void set_menu_handler(MenuHandler handler) = 0;
  virtual void set_page_load_handler(PageLoadHandler handler) = 0;
  virtual void set_exit_request_handler(ExitRequestHandler handler) = 0;

  // Installs the application menu on every window; `visible` false keeps the menu bar hidden.
  virtual Expected<void, std::string> set_menu(const std::vector<MenuSubmenu>& menu, bool visible) = 0;

  // Delivers an event by name to every page; the payload is JSON text.
  virtual Expected<void, std::string> emit(std::string_view event, std::string_view payload_json) = 0;

  virtual bool has_window(std::string_view label) const = 0;
  // Asks the window to close as the user would; the window-event handler may prevent it.
  virtual Expected<void, std::string> request_close(std::string_view label) = 0;
  virtual Expected<void, std::string> show(std::string_view label) = 0;
  virtual Expected<void, std::string> hide(std::string_view label) = 0;
  virtual Expected<void, std::string> focus(std::string_view label) = 0;
  virtual Expected<void, std::string> unminimize(std::string_view label) = 0;
  virtual Expected<void, std::string> minimize(std::string_view label) = 0;
  virtual Expected<void, std::string> maximize(std::string_view label) = 0;
  virtual Expected<void, std::string> unmaximize(std::string_view label) = 0;
  virtual Expected<void, std::string> set_title(std::string_view label, std::string_view title) = 0;
  virtual Expected<void, std::string> set_inner_size(std::string_view label, std::uint32_t width,
                                                     std::uint32_t height) = 0;
  virtual Expected<void, std::string> set_outer_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  virtual Expected<void, std::string> set_zoom(std::string_view label, double zoom) = 0;
  virtual Expected<void, std::string> reload(std::string_view label) = 0;
  virtual Expected<bool, std::string> is_visible(std::string_view label) const = 0;
  virtual Expected<bool, std::string> is_maximized(std::string_view label) const = 0;
  // Physical pixels.
  virtual Expected<WindowGeometryReading, std::string> geometry(std::string_view label) const = 0;
  // The work area (screen less panels) of every monitor, physical pixels.
  virtual Expected<std::vector<ScreenRect>, std::string> monitor_work_areas() const = 0;

  // Runs `body` as the body of an async function in the window's page and hands back the JSON of
  // its result (awaited when it is a promise).
  virtual void run_page_function(std::string_view label, std::string_view body,
                                 std::function<void(Expected<std::string, std::string>)> done) = 0;
  // Writes what the window's web view shows to a PNG file.
  virtual void capture_page(std::string_view label, std::string path,
                            std::function<void(Expected<void, std::string>)> done) = 0;

  // Runs `task` on the event-loop thread; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Asks to leave the event loop with `exit_code`; the exit-request handler may refuse.
  virtual void request_exit(int exit_code) = 0;
  // Runs the event loop until an exit goes through; answers its code.
  virtual int run() = 0;
};

// The web-view shell of this platform. Only programs that link the platform's shell library
// (ondrel_platform_shell) can call it.
Expected<std::unique_ptr<Shell>, std::string> make_shell(ShellOptions options);

}  // namespace ondrel::platform
