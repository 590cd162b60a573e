#include "core/connection_monitor/connection_monitor.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/connections/idle_disconnect_message.hpp"
#include "core/settings/process_settings.hpp"

namespace ondrel::connection_monitor {
namespace {

using connections::ConnectionManager;
using Instant = ConnectionManager::InstantClock::time_point;

void write_to_standard_error(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void log_line(const MonitorContext& context, std::string_view line) {
  if (context.log) {
    context.log(line);
  } else {
    write_to_standard_error(line);
  }
}

ProfileConnectionChange lost_change(const std::string& profile_id) {
  return {ProfileConnectionStatus::offline(profile_id, kConnectionLostStatusMessage), ProfileConnectionReason::lost};
}

// A closed PostgreSQL session of the profile is replaced through the opener, unless the profile is
// busy: a running job keeps everything as it is; an open editor transaction must not be replaced
// behind the user's back, so the dead sessions are only cleared away and the page told "lost".
asio::awaitable<std::optional<ProfileConnectionChange>> reconnect_step(const MonitorContext& context,
                                                                      std::string profile_id) {
  ConnectionManager& manager = *context.manager;
  auto busy = co_await manager.busy_profile_ids();
  if (busy.running.contains(profile_id)) co_return std::nullopt;
  std::vector<std::string> keys{profile_id};
  auto permit = co_await manager.shutdown_gate().begin_sql_work(std::move(keys), false);
  if (!permit) co_return std::nullopt;
  // Another operation may have replaced or removed the session meanwhile.
  if (!co_await manager.postgres_session_closed(profile_id)) co_return std::nullopt;
  busy = co_await manager.busy_profile_ids();
  if (busy.running.contains(profile_id)) co_return std::nullopt;

  if (!busy.in_transaction.contains(profile_id)) {
    std::string load_id = profile_id;
    auto profile = co_await context.load_profile(std::move(load_id));
    if (profile) {
      auto opened = co_await manager.open_profile_session(*profile);
      profiles::wipe_secrets(*profile);
      if (opened) co_return ProfileConnectionChange{std::move(*opened), ProfileConnectionReason::reconnected};
      log_line(context, "Ondrel could not reconnect the lost connection of profile " + profile_id + ": " +
                            std::string(opened.error().message()));
      co_return lost_change(profile_id);
    }
    log_line(context, "Ondrel could not reconnect the lost connection of profile " + profile_id + ": " +
                          std::string(profile.error().message()));
  }
  co_await manager.prune_closed_sessions(profile_id);
  co_return lost_change(profile_id);
}

// Disconnects a profile that is still idle, unless one of its editors is busy or holds an open
// transaction (then its idle clock starts again).
asio::awaitable<std::optional<ProfileConnectionChange>> idle_step(const MonitorContext& context,
                                                                 std::string profile_id,
                                                                 std::chrono::seconds idle, Instant now) {
  ConnectionManager& manager = *context.manager;
  std::vector<std::string> keys{profile_id};
  auto permit = co_await manager.shutdown_gate().begin_sql_work(std::move(keys), false);
  if (!permit) co_return std::nullopt;
  const Instant checked_at = std::max(now, ConnectionManager::InstantClock::now());
  if (!manager.idle_for(profile_id, idle, checked_at)) co_return std::nullopt;
  auto closable = co_await manager.check_profile_editors_closable(profile_id);
  if (!closable) {
    manager.record_use(profile_id);
    co_return std::nullopt;
  }
  if (!co_await manager.has_any_registered_session(profile_id)) co_return std::nullopt;
  co_await manager.disconnect_profile(profile_id);
  manager.forget_use(profile_id);
  co_return ProfileConnectionChange{ProfileConnectionStatus::offline(profile_id, connections::idle_disconnect_message(static_cast<std::uint64_t>(idle.count()))),
                                    ProfileConnectionReason::idle};
}

}  // namespace

MonitorSettings current_monitor_settings() {
  const auto safety = settings::current_connections_safety();
  return MonitorSettings{safety.autoReconnect, std::chrono::minutes(safety.idleDisconnectMinutes)};
}

asio::awaitable<std::vector<ProfileConnectionChange>> run_monitor_tick(const MonitorContext& context,
                                                                      const MonitorSettings& settings, Instant now) {
  ConnectionManager& manager = *context.manager;
  std::vector<ProfileConnectionChange> changes;
  if (settings.auto_reconnect) {
    auto closed = co_await manager.closed_postgres_profiles();
    for (auto& profile_id : closed) {
      auto change = co_await reconnect_step(context, std::move(profile_id));
      if (change) changes.push_back(std::move(*change));
    }
  }
  if (settings.idle_disconnect.count() > 0) {
    const auto candidates = co_await manager.profiles_with_live_sessions();
    const auto busy = co_await manager.busy_profile_ids();
    std::set<std::string> busy_ids = busy.running;
    busy_ids.insert(busy.in_transaction.begin(), busy.in_transaction.end());
    auto idle = manager.take_idle_profiles(candidates, busy_ids, settings.idle_disconnect, now);
    for (auto& profile_id : idle) {
      auto change = co_await idle_step(context, std::move(profile_id), settings.idle_disconnect, now);
      if (change) changes.push_back(std::move(*change));
    }
  }
  co_return changes;
}

void emit_profile_connection_changes(const EventSink& emit, const std::vector<ProfileConnectionChange>& changes) {
  if (!emit) return;
  for (const auto& change : changes) emit(kProfileConnectionChangedEvent, change.to_json());
}

asio::awaitable<void> run_connection_monitor(MonitorContext context) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto due = ConnectionManager::InstantClock::now();
  for (;;) {
    timer.expires_at(due);
    std::error_code error;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;  // the task was cancelled
    // A tick taken late sets the pace from now on: no burst of ticks to catch up.
    const auto taken = ConnectionManager::InstantClock::now();
    const MonitorSettings settings = context.settings ? context.settings() : MonitorSettings{};
    auto changes = co_await run_monitor_tick(context, settings, taken);
    emit_profile_connection_changes(context.emit, changes);
    due = taken + kMonitorPeriod;
  }
}

}  // namespace ondrel::connection_monitor
