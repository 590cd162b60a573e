#pragma once
// The remembered geometry of window "main" ("window-state.json") and the rules for using it:
// which saved states are usable, whether a saved position is still on a screen, and how the
// tracked geometry follows the window while it is maximized.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "platform/screen_geometry.hpp"

namespace ondrel::app {

inline constexpr std::string_view window_state_file_name = "window-state.json";

// Physical pixels of the virtual desktop. While `maximized`, the four geometry fields hold the
// last geometry the window had while it was not maximized.
struct WindowState {
  std::uint32_t version = 1;
  std::int32_t x = 0;          // left edge of the outer frame
  std::int32_t y = 0;          // top edge of the outer frame
  std::uint32_t width = 0;     // inner (client) area
  std::uint32_t height = 0;
  bool maximized = false;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// Tracked when the window's own geometry cannot be read.
inline constexpr WindowState fallback_window_state{1, 0, 0, 1200, 800, false};

// Reads the file's text: one object with all six keys (any order, unknown keys skipped, no key
// twice) or an array of the six values in order. Anything else gives nothing.
std::optional<WindowState> parse_window_state(std::string_view text);

// Version 1 and a size within 900..16384 by 600..16384; an unusable state is ignored as a whole.
bool is_usable_window_state(const WindowState& state);

// Pretty-printed with two-space indentation, keys in field order.
std::string serialize_window_state(const WindowState& state);

// Whether the saved rectangle overlaps some monitor's work area by at least 64 pixels across and
// 32 down. Without a monitor list the position counts as visible.
bool is_position_visible(const WindowState& state, const std::vector<platform::ScreenRect>& work_areas);

struct WindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What restoring a saved state does to the window, in this order: size, position, maximize.
struct WindowRestorePlan {
  std::optional<WindowGeometry> size;       // only width and height are used
  std::optional<WindowGeometry> position;   // only x and y are used
  bool maximize = false;
};

// `saved` is the file's state when it was read and usable.
WindowRestorePlan plan_window_restore(const std::optional<WindowState>& saved,
                                      const std::vector<platform::ScreenRect>& work_areas);

// The state tracked right after the restore: the saved state when it was maximized, otherwise the
// window's current geometry, or the fallback when that cannot be read.
WindowState initial_tracked_state(const std::optional<WindowState>& saved,
                                  const std::optional<WindowGeometry>& current);

// The tracked geometry, shared between the window's event handler and the save on close.
class WindowStateTracker {
 public:
  WindowStateTracker(std::filesystem::path file, WindowState initial);

  // A resize, move or scale change. `maximized` is the window's answer (nothing when it could
  // not say); while maximized the tracked geometry stays frozen. Without a geometry nothing
  // changes.
  void record_geometry(std::optional<bool> maximized, const std::optional<WindowGeometry>& geometry);

  WindowState tracked() const;
  const std::filesystem::path& file() const { return file_; }

  // Writes the tracked geometry with the window's current maximized flag.
  Expected<void, std::string> save(bool maximized_now) const;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  WindowState state_;
};

// Reads the file; a missing, unreadable, invalid or unusable file gives nothing.
std::optional<WindowState> load_window_state(const std::filesystem::path& file);
Expected<void, std::string> save_window_state(const std::filesystem::path& file, const WindowState& state);

}  // namespace ondrel::app
