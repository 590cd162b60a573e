#pragma once
// The one background task that watches the profiles' sessions for the whole life of the process:
// every 15 seconds it replaces PostgreSQL sessions whose connection closed (when the user asked
// for automatic reconnects) and disconnects profiles left unused for the idle time (when one is
// set), and tells the page what it did with "profile-connection-changed" events.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json.hpp"
#include "contracts/profile_records.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::connection_monitor {

inline constexpr std::chrono::seconds kMonitorPeriod{15};
inline constexpr std::string_view kProfileConnectionChangedEvent = "profile-connection-changed";
inline constexpr const char* kConnectionLostStatusMessage = "Connection lost. Reconnect to continue.";

// What one tick does, read afresh at every tick.
struct MonitorSettings {
  bool auto_reconnect = false;
  std::chrono::seconds idle_disconnect{0};  // 0: never
};

// The settings in force (autoReconnect, idleDisconnectMinutes).
MonitorSettings current_monitor_settings();

// The saved profile a reconnect opens; fails when the store is unusable or the profile is gone.
using ProfileLoader = std::function<asio::awaitable<Expected<profiles::SavedProfile, AppError>>(std::string profile_id)>;
// Sends one event to the page; false when it could not.
using EventSink = std::function<bool(std::string_view event, const Json& payload)>;
// Where a line for the person reading the process's log goes (standard error by default).
using LogLine = std::function<void(std::string_view line)>;

struct MonitorContext {
  connections::ConnectionManager* manager = nullptr;  // lives as long as the process
  ProfileLoader load_profile;
  EventSink emit;
  std::function<MonitorSettings()> settings = current_monitor_settings;
  LogLine log;
};

// One tick's work at `now`: the changes it made, in the order they happened. Nothing is emitted.
asio::awaitable<std::vector<ProfileConnectionChange>> run_monitor_tick(
    const MonitorContext& context, const MonitorSettings& settings,
    connections::ConnectionManager::InstantClock::time_point now);

// Emits each change in order; a failed emit does not stop the others.
void emit_profile_connection_changes(const EventSink& emit, const std::vector<ProfileConnectionChange>& changes);

// The task body: a tick at once, then one every 15 seconds; a tick that ran long delays the next
// instead of causing a burst. Runs until the task is cancelled.
asio::awaitable<void> run_connection_monitor(MonitorContext context);

}  // namespace ondrel::connection_monitor
