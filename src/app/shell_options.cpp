#include "app/shell_options.hpp"

#include "app/page_bundle.hpp"

namespace ondrel::app {

platform::WindowSpec window_spec(const WindowConfig& window) {
  platform::WindowSpec spec;
  spec.label = window.label;
  spec.page = window.page;
  spec.title = window.title;
  spec.width = window.width;
  spec.height = window.height;
  spec.min_width = window.min_width;
  spec.min_height = window.min_height;
  spec.centered = window.centered;
  spec.resizable = window.resizable;
  spec.visible = window.visible;
  spec.decorations = window.decorations;
  spec.transparent = window.transparent;
  return spec;
}

platform::ShellOptions desktop_shell_options(const AppConfig& config) {
  platform::ShellOptions options;
  for (const auto& window : config.windows) options.windows.push_back(window_spec(window));
  options.assets = find_page_asset;
  options.content_security_policy = content_security_policy_header(config, page_script_hashes());
  return options;
}

}  // namespace ondrel::app
