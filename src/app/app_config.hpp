#pragma once
// The fixed configuration of the desktop application: identity, the one window, the page's
// content security policy and the plug-in settings. Built into the program; nothing here is read
// from a file or changed at run time.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::app {

inline constexpr std::string_view product_name = "Ondrel";
inline constexpr std::string_view app_identifier = "com.ondrel.app";
inline constexpr std::string_view package_name = "ondrel";
inline constexpr std::string_view package_description = "A local-first database desktop workbench";
inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view deep_link_scheme = "ondrel";

// Origins the page may connect to besides its own: the bridge's scheme and endpoint, and the
// feedback service that the page posts the user's feedback to.
inline constexpr std::string_view ipc_scheme_source = "ipc:";
inline constexpr std::string_view ipc_origin = "http://ipc.localhost";
inline constexpr std::string_view feedback_origin = "https://feedback.ondrel.app";

struct WindowConfig {
  std::string label;
  std::string page;            // path of the page inside the page bundle
  std::string title;
  int width = 0;               // inner size at creation, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool resizable = false;
  bool visible = false;        // created hidden; the page shows it once its first view is ready
  bool decorations = false;    // the page draws its own title bar
  bool transparent = false;
  bool shadow = false;
  bool focus_on_show = false;
  bool zoom_hotkeys = false;
  bool background_throttling = false;
};

// One directive of the content security policy and its sources, as one text.
using CspDirective = std::pair<std::string, std::string>;

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<CspDirective> csp;               // in declaration order
  std::vector<std::string> csp_exempt;         // directives sent exactly as configured
  std::string dev_url;
  nlohmann::ordered_json plugins;              // plug-in name -> its settings
};

// The configuration; built once on first use.
const AppConfig& app_config();

// The policy sent with a page of the bundle: the configured directives, plus "script-src" with
// "'self'" and the bundle's script hashes. Exempt directives are sent exactly as configured.
std::string content_security_policy_header(const AppConfig& config,
                                           const std::vector<std::string>& script_hashes);

}  // namespace ondrel::app
