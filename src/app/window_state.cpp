#include "app/window_state.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/private_files.hpp"

namespace ondrel::app {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 6> field_keys = {"version", "x", "y", "width", "height", "maximized"};
constexpr std::uint32_t min_width = 900;
constexpr std::uint32_t min_height = 600;
constexpr std::uint32_t max_side = 16384;
constexpr std::int64_t min_visible_across = 64;
constexpr std::int64_t min_visible_down = 32;

// Rejects a key that appears twice in the top-level object; the DOM parser would keep the last.
class DuplicateKeyCheck : public nlohmann::json_sax<json> {
 public:
  bool duplicate = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (objects_.size() == 1 && depth_ == 1) {
      if (!top_keys_.insert(name).second) {
        duplicate = true;
        return false;
      }
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool open(bool object) {
    ++depth_;
    if (object && depth_ == 1) objects_.push_back(true);
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  std::vector<bool> objects_;
  std::set<std::string> top_keys_;
};

std::optional<std::uint32_t> read_u32(const json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

std::optional<std::int32_t> read_i32(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

std::optional<WindowState> read_fields(const std::array<const json*, 6>& fields) {
  auto version = read_u32(*fields[0]);
  auto x = read_i32(*fields[1]);
  auto y = read_i32(*fields[2]);
  auto width = read_u32(*fields[3]);
  auto height = read_u32(*fields[4]);
  if (!version || !x || !y || !width || !height || !fields[5]->is_boolean()) return std::nullopt;
  return WindowState{*version, *x, *y, *width, *height, fields[5]->get<bool>()};
}

std::int64_t overlap(std::int64_t start_a, std::int64_t length_a, std::int64_t start_b, std::int64_t length_b) {
  return std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b);
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
  DuplicateKeyCheck check;
  if (!json::sax_parse(text, &check) || check.duplicate) return std::nullopt;
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;

  std::array<const json*, 6> fields{};
  if (value.is_array()) {
    if (value.size() != fields.size()) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = &value[i];
  } else if (value.is_object()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto found = value.find(std::string(field_keys[i]));
      if (found == value.end()) return std::nullopt;
      fields[i] = &*found;
    }
  } else {
    return std::nullopt;
  }
  return read_fields(fields);
}

bool is_usable_window_state(const WindowState& state) {
  return state.version == 1 && state.width >= min_width && state.width <= max_side &&
         state.height >= min_height && state.height <= max_side;
}

std::string serialize_window_state(const WindowState& state) {
  nlohmann::ordered_json out;
  out["version"] = state.version;
  out["x"] = state.x;
  out["y"] = state.y;
  out["width"] = state.width;
  out["height"] = state.height;
  out["maximized"] = state.maximized;
  return out.dump(2);
}

bool is_position_visible(const WindowState& state, const std::vector<platform::ScreenRect>& work_areas) {
  if (work_areas.empty()) return true;
  return std::any_of(work_areas.begin(), work_areas.end(), [&](const platform::ScreenRect& area) {
    return overlap(state.x, state.width, area.x, area.width) >= min_visible_across &&
           overlap(state.y, state.height, area.y, area.height) >= min_visible_down;
  });
}

WindowRestorePlan plan_window_restore(const std::optional<WindowState>& saved,
                                      const std::vector<platform::ScreenRect>& work_areas) {
  WindowRestorePlan plan;
  if (!saved || !is_usable_window_state(*saved)) return plan;
  const WindowGeometry geometry{saved->x, saved->y, saved->width, saved->height};
  plan.size = geometry;
  if (is_position_visible(*saved, work_areas)) plan.position = geometry;
  plan.maximize = saved->maximized;
  return plan;
}

WindowState initial_tracked_state(const std::optional<WindowState>& saved,
                                  const std::optional<WindowGeometry>& current) {
  if (saved && is_usable_window_state(*saved) && saved->maximized) {
    WindowState tracked = *saved;
    tracked.version = 1;
    return tracked;
  }
  if (current) return WindowState{1, current->x, current->y, current->width, current->height, false};
  return fallback_window_state;
}

WindowStateTracker::WindowStateTracker(std::filesystem::path file, WindowState initial)
    : file_(std::move(file)), state_(initial) {
  state_.version = 1;
}

void WindowStateTracker::record_geometry(std::optional<bool> maximized,
                                         const std::optional<WindowGeometry>& geometry) {
  if (maximized.value_or(false) || !geometry) return;
  std::lock_guard lock(mutex_);
  state_ = WindowState{1, geometry->x, geometry->y, geometry->width, geometry->height, false};
}

WindowState WindowStateTracker::tracked() const {
  std::lock_guard lock(mutex_);
  return state_;
}

Expected<void, std::string> WindowStateTracker::save(bool maximized_now) const {
  WindowState state = tracked();
  state.maximized = maximized_now;
  return save_window_state(file_, state);
}

std::optional<WindowState> load_window_state(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto state = parse_window_state(text.str());
  if (!state || !is_usable_window_state(*state)) return std::nullopt;
  return state;
}

Expected<void, std::string> save_window_state(const std::filesystem::path& file, const WindowState& state) {
  // Replaced whole through a temporary file: a link planted at the name is replaced, never written
  // through, and a crash leaves the old state or the new one.
  return platform::write_private_file(file, serialize_window_state(state));
}

}  // namespace ondrel::app
