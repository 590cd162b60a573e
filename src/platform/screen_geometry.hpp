#pragma once
// Rectangles on the virtual desktop, in physical pixels. Shared by the window shell and the window
// restore logic so that the logic never needs to know which window system measured them.

#include <cstdint>

namespace ondrel::platform {

struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace ondrel::platform
