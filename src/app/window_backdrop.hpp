#pragma once
// The system backdrop behind window "main": Mica first, Acrylic when Mica is refused. Where the
// window system draws no such material (X11 and Wayland compositors), applying it succeeds without
// changing anything: the transparent window simply shows what the compositor puts behind it.

#include <functional>
#include <optional>
#include <string>

#include "base/expected.hpp"

namespace ondrel::app {

enum class Backdrop { mica, acrylic };

// Applies one backdrop to the window; the error text says why it was refused.
using BackdropApplier = std::function<Expected<void, std::string>(Backdrop backdrop)>;

// This platform's backdrop facility.
Expected<void, std::string> apply_platform_backdrop(Backdrop backdrop);

// The backdrop step of start-up: answers the line for the error stream (without its line end),
// or nothing when a backdrop was applied. Never stops start-up.
std::optional<std::string> apply_main_window_backdrop(bool has_main_window, const BackdropApplier& apply);

}  // namespace ondrel::app
