#include "app/window_backdrop.hpp"

namespace ondrel::app {

Expected<void, std::string> apply_platform_backdrop(Backdrop) { return {}; }

std::optional<std::string> apply_main_window_backdrop(bool has_main_window, const BackdropApplier& apply) {
  if (!has_main_window) return std::string("Ondrel could not find its main window to apply the Windows backdrop");
  auto mica = apply(Backdrop::mica);
  if (mica) return std::nullopt;
  auto acrylic = apply(Backdrop::acrylic);
  if (acrylic) return std::nullopt;
  return "Ondrel could not apply a Windows system backdrop: Mica: " + mica.error() + "; Acrylic: " + acrylic.error();
}

}  // namespace ondrel::app
