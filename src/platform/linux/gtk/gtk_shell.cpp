// The desktop shell on GTK 3 and WebKitGTK. Pages come from the bundle through our own URI scheme
// with the content security policy as a response header; nothing is loaded from disk or the
// network, and navigation away from our own origin is refused.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gtk/bridge_script.hpp"
#include "base/status_macros.hpp"
#include "platform/shell.hpp"

namespace ondrel::platform {
namespace {

constexpr const char* page_scheme = "ondrel-app";
constexpr std::string_view page_origin = "ondrel-app://localhost";
constexpr const char* message_handler = "ondrel";

bool is_own_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.starts_with(page_origin) && text.size() > page_origin.size() && text[page_origin.size()] == '/';
}

std::string take_gerror(GError* error) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

// Runs a task on the thread that iterates the default main context (the event loop).
void post_to_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The reply handle of one page call and the script context its answer is created in.
struct ReplyTarget {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ReplyTarget(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~ReplyTarget() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;

  void send(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

class GtkShell;

struct ShellWindow {
  GtkShell* shell = nullptr;
  WindowSpec spec;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menu_bar = nullptr;
  GtkAccelGroup* menu_accelerators = nullptr;  // owned by the window once added to it
  WebKitWebView* view = nullptr;
  Shell::WindowEventHandler handler;
  int last_x = 0, last_y = 0, last_width = 0, last_height = 0;
};

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellOptions options) : options_(std::move(options)) {}

  ~GtkShell() override {
    *self_ = nullptr;  // tasks still queued on the event loop find the shell gone
    exiting_ = true;   // destroying the windows below must not ask to exit again
    for (auto& window : windows_) {
      if (window->window != nullptr) gtk_widget_destroy(window->window);
    }
    if (context_ != nullptr) g_object_unref(context_);
  }

  Expected<void, std::string> start() {
    context_ = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context_, page_scheme, &GtkShell::on_page_request, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
    for (const auto& spec : options_.windows) create_window(spec);
    return {};
  }

  void set_command_handler(CommandHandler handler) override { command_handler_ = std::move(handler); }
  void set_window_event_handler(std::string_view label, WindowEventHandler handler) override {
    if (auto* window = find(label)) window->handler = std::move(handler);
  }
  void set_menu_handler(MenuHandler handler) override { menu_handler_ = std::move(handler); }
  void set_page_load_handler(PageLoadHandler handler) override { page_load_handler_ = std::move(handler); }
  void set_exit_request_handler(ExitRequestHandler handler) override { exit_request_handler_ = std::move(handler); }

  Expected<void, std::string> set_menu(const std::vector<MenuSubmenu>& menu, bool visible) override {
    for (auto& window : windows_) {
      if (window->window == nullptr) continue;
      if (window->menu_bar != nullptr) gtk_widget_destroy(window->menu_bar);
      if (window->menu_accelerators != nullptr) {
        gtk_window_remove_accel_group(GTK_WINDOW(window->window), window->menu_accelerators);
      }
      GtkAccelGroup* accelerators = gtk_accel_group_new();
      gtk_window_add_accel_group(GTK_WINDOW(window->window), accelerators);
      window->menu_accelerators = accelerators;
      GtkWidget* bar = gtk_menu_bar_new();
      for (const auto& submenu : menu) {
        GtkWidget* top = gtk_menu_item_new_with_label(submenu.label.c_str());
        GtkWidget* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        for (const auto& item : submenu.items) {
          GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
          g_object_set_data_full(G_OBJECT(entry), "ondrel-item-id", g_strdup(item.id.c_str()), g_free);
          g_signal_connect(entry, "activate", G_CALLBACK(&GtkShell::on_menu_activate), this);
          if (!item.accelerator.empty()) {
            guint key = 0;
            GdkModifierType modifiers{};
            gtk_accelerator_parse(gtk_accelerator_text(item.accelerator).c_str(), &key, &modifiers);
            if (key == 0) {
              g_object_unref(accelerators);
              return Unexpected("invalid accelerator " + item.accelerator);
            }
            // Shortcuts belong to the window, not to the menu widgets: GTK ignores the
            // accelerators of items in a hidden menu bar, and ours is usually hidden.
            GClosure* closure = g_cclosure_new(
                G_CALLBACK(&GtkShell::on_menu_accelerator), new MenuShortcut{this, item.id},
                [](gpointer data, GClosure*) { delete static_cast<MenuShortcut*>(data); });
            gtk_accel_group_connect(accelerators, key, modifiers, GTK_ACCEL_VISIBLE, closure);
            if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry)); label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
              gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
            }
          }
          gtk_menu_shell_append(GTK_MENU_SHELL(items), entry);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
      }
      g_object_unref(accelerators);
      gtk_box_pack_start(GTK_BOX(window->box), bar, FALSE, FALSE, 0);
      gtk_box_reorder_child(GTK_BOX(window->box), bar, 0);
      gtk_widget_show_all(bar);
      gtk_widget_set_no_show_all(bar, TRUE);
      if (!visible) gtk_widget_hide(bar);
      window->menu_bar = bar;
    }
    return {};
  }

  Expected<void, std::string> emit(std::string_view event, std::string_view payload_json) override {
    if (!nlohmann::json::accept(payload_json)) return Unexpected(std::string("the event payload is not JSON"));
    std::string script = "window.__ONDREL_DELIVER__ && window.__ONDREL_DELIVER__(" +
                         nlohmann::json(std::string(event)).dump() + ", " + std::string(payload_json) + ");";
    post([self = self_, script = std::move(script)] {
      if (*self == nullptr) return;
      for (auto& window : (*self)->windows_) {
        if (window->view == nullptr) continue;
        webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
    return {};
  }

  bool has_window(std::string_view label) const override { return find(label) != nullptr; }

  Expected<void, std::string> request_close(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_close(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> show(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_widget_show(w.window); });
  }
  Expected<void, std::string> hide(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_widget_hide(w.window); });
  }
  Expected<void, std::string> focus(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_present(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> unminimize(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_deiconify(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> minimize(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_iconify(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> maximize(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_maximize(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> unmaximize(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { gtk_window_unmaximize(GTK_WINDOW(w.window)); });
  }
  Expected<void, std::string> set_title(std::string_view label, std::string_view title) override {
    const std::string text(title);
    return with_window(label, [&](ShellWindow& w) { gtk_window_set_title(GTK_WINDOW(w.window), text.c_str()); });
  }
  Expected<void, std::string> set_inner_size(std::string_view label, std::uint32_t width, std::uint32_t height) override {
    return with_window(label, [&](ShellWindow& w) {
      const int scale = gtk_widget_get_scale_factor(w.window);
      gtk_window_resize(GTK_WINDOW(w.window), std::max(1, static_cast<int>(width) / scale),
                        std::max(1, static_cast<int>(height) / scale));
    });
  }
  Expected<void, std::string> set_outer_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    return with_window(label, [&](ShellWindow& w) {
      const int scale = gtk_widget_get_scale_factor(w.window);
      gtk_window_move(GTK_WINDOW(w.window), x / scale, y / scale);
    });
  }
  Expected<void, std::string> set_zoom(std::string_view label, double zoom) override {
    if (!std::isfinite(zoom) || zoom <= 0) return Unexpected(std::string("invalid zoom level"));
    return with_window(label, [&](ShellWindow& w) { webkit_web_view_set_zoom_level(w.view, zoom); });
  }
  Expected<void, std::string> reload(std::string_view label) override {
    return with_window(label, [](ShellWindow& w) { webkit_web_view_reload(w.view); });
  }
  Expected<bool, std::string> is_visible(std::string_view label) const override {
    const auto* window = find(label);
    if (window == nullptr) return Unexpected(no_window(label));
    return static_cast<bool>(gtk_widget_get_visible(window->window));
  }
  Expected<bool, std::string> is_maximized(std::string_view label) const override {
    const auto* window = find(label);
    if (window == nullptr) return Unexpected(no_window(label));
    return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(window->window)));
  }
  Expected<WindowGeometryReading, std::string> geometry(std::string_view label) const override {
    const auto* window = find(label);
    if (window == nullptr) return Unexpected(no_window(label));
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(window->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window->window), &width, &height);
    const int scale = gtk_widget_get_scale_factor(window->window);
    WindowGeometryReading reading;
    reading.outer = {x * scale, y * scale, 0, 0};
    reading.inner = {0, 0, static_cast<std::int64_t>(width) * scale, static_cast<std::int64_t>(height) * scale};
    return reading;
  }
  Expected<std::vector<ScreenRect>, std::string> monitor_work_areas() const override {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return Unexpected(std::string("no display"));
    std::vector<ScreenRect> areas;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      if (monitor == nullptr) continue;
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      const int scale = gdk_monitor_get_scale_factor(monitor);
      areas.push_back({area.x * scale, area.y * scale, static_cast<std::int64_t>(area.width) * scale,
                       static_cast<std::int64_t>(area.height) * scale});
    }
    return areas;
  }

  void run_page_function(std::string_view label, std::string_view body,
                         std::function<void(Expected<std::string, std::string>)> done) override {
    auto* window = find(label);
    if (window == nullptr) {
      done(Unexpected(no_window(label)));
      return;
    }
    using Done = std::function<void(Expected<std::string, std::string>)>;
    const std::string text(body);
    webkit_web_view_call_async_javascript_function(
        window->view, text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Done> done(static_cast<Done*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value == nullptr) {
            (*done)(Unexpected(take_gerror(error)));
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          std::string out = json != nullptr ? json : "null";
          g_free(json);
          g_object_unref(value);
          (*done)(std::move(out));
        },
        new Done(std::move(done)));
  }

  void capture_page(std::string_view label, std::string path,
                    std::function<void(Expected<void, std::string>)> done) override {
    auto* window = find(label);
    if (window == nullptr) {
      done(Unexpected(no_window(label)));
      return;
    }
    struct Capture {
      std::string path;
      std::function<void(Expected<void, std::string>)> done;
    };
    webkit_web_view_get_snapshot(
        window->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Capture> capture(static_cast<Capture*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (surface == nullptr) {
            capture->done(Unexpected(take_gerror(error)));
            return;
          }
          const auto status = cairo_surface_write_to_png(surface, capture->path.c_str());
          cairo_surface_destroy(surface);
          if (status != CAIRO_STATUS_SUCCESS) {
            capture->done(Unexpected(std::string(cairo_status_to_string(status))));
            return;
          }
          capture->done({});
        },
        new Capture{std::move(path), std::move(done)});
  }

  void post(std::function<void()> task) override { post_to_main(std::move(task)); }

  void request_exit(int exit_code) override {
    if (exit_request_handler_ && exit_request_handler_(exit_code)) return;
    exit_code_ = exit_code;
    exiting_ = true;
    if (running_) gtk_main_quit();
  }

  int run() override {
    if (!exiting_) {
      running_ = true;
      gtk_main();
      running_ = false;
    }
    return exit_code_;
  }

 private:
  ShellWindow* find(std::string_view label) const {
    for (const auto& window : windows_) {
      if (window->spec.label == label && window->window != nullptr) return window.get();
    }
    return nullptr;
  }

  static std::string no_window(std::string_view label) { return "window not found: " + std::string(label); }

  template <class F>
  Expected<void, std::string> with_window(std::string_view label, F&& action) {
    auto* window = find(label);
    if (window == nullptr) return Unexpected(no_window(label));
    action(*window);
    return {};
  }

  // "CmdOrCtrl+Shift+T" -> "<Control><Shift>t".
  static std::string gtk_accelerator_text(const std::string& accelerator) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
      const auto plus = accelerator.find('+', start);
      std::string part = accelerator.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      if (plus == std::string::npos) {
        if (part.size() == 1) part[0] = static_cast<char>(g_ascii_tolower(part[0]));
        return out + part;
      }
      if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control") {
        out += "<Control>";
      } else if (part == "Shift") {
        out += "<Shift>";
      } else if (part == "Alt") {
        out += "<Alt>";
      } else if (part == "Super" || part == "Meta") {
        out += "<Super>";
      }
      start = plus + 1;
    }
  }

  void create_window(const WindowSpec& spec) {
    auto entry = std::make_unique<ShellWindow>();
    entry->shell = this;
    entry->spec = spec;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    entry->window = window;
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
    gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), spec.decorations);
    if (spec.centered) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (spec.min_width > 0 || spec.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = spec.min_width;
      hints.min_height = spec.min_height;
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    GdkScreen* screen = gtk_widget_get_screen(window);
    const bool transparent = spec.transparent && gdk_screen_is_composited(screen);
    if (transparent) {
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
      gtk_widget_set_app_paintable(window, TRUE);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(gtk::bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    const std::string signal = std::string("script-message-with-reply-received::") + message_handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkShell::on_script_message), entry.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler, nullptr);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    entry->view = view;
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    // The page is a 2D interface. The web view's GPU paths never reach the screen on displays
    // without a GPU (virtual X servers, remote sessions), which would leave the window blank.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (transparent) {
      const GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(view, &clear);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), entry.get());
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), nullptr);

    entry->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(entry->box), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), entry->box);
    gtk_widget_show_all(entry->box);

    g_signal_connect(window, "delete-event", G_CALLBACK(&GtkShell::on_delete), entry.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(&GtkShell::on_configure), entry.get());
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(&GtkShell::on_scale_changed), entry.get());
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkShell::on_destroy), entry.get());

    const std::string uri = std::string(page_origin) + "/" + spec.page;
    webkit_web_view_load_uri(view, uri.c_str());
    if (spec.visible) gtk_widget_show(window);
    windows_.push_back(std::move(entry));
  }

  void handle_call(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* raw_reply) {
    auto target = std::make_shared<ReplyTarget>(raw_reply, jsc_value_get_context(value));
    // Answers are sent on the event loop, whichever thread finishes the command.
    BridgeReply reply([target](bool resolved, std::string json) mutable {
      std::string envelope = std::string(resolved ? "{\"ok\":" : "{\"err\":") + json + "}";
      post_to_main([target = std::move(target), envelope = std::move(envelope)] { target->send(envelope); });
    });

    if (!jsc_value_is_string(value)) {
      reply.reject_text("invalid bridge message");
      return;
    }
    char* raw = jsc_value_to_string(value);
    const auto message = nlohmann::json::parse(raw != nullptr ? raw : "", nullptr, false);
    g_free(raw);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
      reply.reject_text("invalid bridge message");
      return;
    }
    BridgeCall call;
    call.window_label = window.spec.label;
    call.webview_label = window.spec.label;
    call.local_origin = is_own_uri(webkit_web_view_get_uri(window.view));
    call.command = message["cmd"].get<std::string>();
    call.args_json = message.contains("args") ? message["args"].dump() : "{}";
    const bool taken = command_handler_ && command_handler_(call, reply);
    if (!taken) reply.reject_text("Command " + call.command + " not found");
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    window->shell->handle_call(*window, value, reply);
    return TRUE;
  }

  static void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<PageAsset> asset;
    if (is_own_uri(uri) && path != nullptr && shell->options_.assets) asset = shell->options_.assets(path);
    if (!asset) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the page bundle: %s", uri);
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The bundle lives for the life of the program, so the stream can point at it directly.
    GInputStream* stream = g_memory_input_stream_new_from_data(asset->bytes.data(),
                                                               static_cast<gssize>(asset->bytes.size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
    const std::string mime(asset->mime_type);
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", shell->options_.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // With headers of our own the response takes its type from them, not from the content type.
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto* request = webkit_navigation_action_get_request(action);
      if (!is_own_uri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    auto& handler = window->shell->page_load_handler_;
    if (!handler) return;
    if (event == WEBKIT_LOAD_STARTED) handler(window->spec.label, false);
    if (event == WEBKIT_LOAD_FINISHED) handler(window->spec.label, true);
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    std::fprintf(stderr, "Ondrel's web view process ended unexpectedly (reason %d)\n", static_cast<int>(reason));
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    if (window->handler && window->handler(WindowEvent{WindowEventKind::close_requested})) return TRUE;
    return FALSE;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    const bool moved = event->x != window->last_x || event->y != window->last_y;
    const bool resized = event->width != window->last_width || event->height != window->last_height;
    window->last_x = event->x;
    window->last_y = event->y;
    window->last_width = event->width;
    window->last_height = event->height;
    if (window->handler) {
      if (resized) window->handler(WindowEvent{WindowEventKind::resized});
      if (moved) window->handler(WindowEvent{WindowEventKind::moved});
    }
    return FALSE;
  }

  static void on_scale_changed(GObject*, GParamSpec*, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    if (window->handler) window->handler(WindowEvent{WindowEventKind::scale_changed});
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    // The web view and its message channel may outlive the window for a moment; nothing of
    // theirs may reach this entry any more.
    if (window->view != nullptr) {
      g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(window->view), window);
      g_signal_handlers_disconnect_by_data(window->view, window);
    }
    window->window = nullptr;
    window->view = nullptr;
    window->box = nullptr;
    window->menu_bar = nullptr;
    window->menu_accelerators = nullptr;
    GtkShell* shell = window->shell;
    for (const auto& other : shell->windows_) {
      if (other->window != nullptr) return;
    }
    // The last window is gone: ask to leave the event loop, as closing the last window does.
    if (!shell->exiting_) shell->request_exit(0);
  }

  struct MenuShortcut {
    GtkShell* shell;
    std::string id;
  };

  static gboolean on_menu_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    auto* shortcut = static_cast<MenuShortcut*>(data);
    if (shortcut->shell->menu_handler_) shortcut->shell->menu_handler_(shortcut->id);
    return TRUE;
  }

  static void on_menu_activate(GtkMenuItem* item, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "ondrel-item-id"));
    if (shell->menu_handler_ && id != nullptr) shell->menu_handler_(id);
  }

  ShellOptions options_;
  std::shared_ptr<GtkShell*> self_ = std::make_shared<GtkShell*>(this);
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  CommandHandler command_handler_;
  MenuHandler menu_handler_;
  PageLoadHandler page_load_handler_;
  ExitRequestHandler exit_request_handler_;
  int exit_code_ = 0;
  bool exiting_ = false;
  bool running_ = false;
};

}  // namespace

Expected<std::unique_ptr<Shell>, std::string> make_shell(ShellOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return Unexpected(std::string("cannot open the display"));
  auto shell = std::make_unique<GtkShell>(std::move(options));
  ONDREL_RETURN_IF_ERROR(shell->start());
  return std::unique_ptr<Shell>(std::move(shell));
}

}  // namespace ondrel::platform
