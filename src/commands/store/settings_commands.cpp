#include "commands/store/settings_commands.hpp"

#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "contracts/json.hpp"
#include "contracts/settings.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/settings/process_settings.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/settings_row.hpp"

namespace ondrel::commands {
namespace {

using store::ProfileStore;
using store::ProfileStoreState;

// The document in its written form (version first, then the sections in their fixed order).
Expected<Json, AppError> document_json(const SettingsDocument& document) {
  auto text = settings_document_to_json(document);
  if (!text) return Unexpected(store::profile_store_unavailable());
  auto value = json::parse(*text);
  if (!value) return Unexpected(store::profile_store_unavailable());
  return std::move(*value);
}

// Stores the document, then makes it current: a failed write leaves the settings in force as they were.
Expected<Json, AppError> save_and_apply(ProfileStore& store, const SettingsDocument& document) {
  auto saved = store::save_settings(store, document);
  if (!saved) return Unexpected(std::move(saved).error());
  settings::apply_process_settings(*saved);
  return document_json(*saved);
}

asio::awaitable<void> answer_saved_settings(CommandCall& call, const ProfileStoreState& state, SettingsDocument document) {
  auto body = [&state, document = std::move(document)] {
    return state.with_store([&](ProfileStore& store) { return save_and_apply(store, document); });
  };
  auto outcome = co_await runtime::run_store_work(std::move(body));
  answer(call, std::move(outcome));
}

}  // namespace

asio::awaitable<void> load_settings_command(CommandCall& call, ProfileStoreState* state) {
  auto body = [state] {
    return state->with_store([](ProfileStore& store) -> Expected<Json, AppError> {
      auto document = store::load_settings(store);
      if (!document) return Unexpected(std::move(document).error());
      settings::apply_process_settings(*document);
      return document_json(*document);
    });
  };
  auto outcome = co_await runtime::run_store_work(std::move(body));
  answer(call, std::move(outcome));
}

// Read before any store work: the reader fills gaps with defaults and takes over older keys.
asio::awaitable<void> update_settings_command(CommandCall& call, Json& settings, ProfileStoreState* state) {
  auto document = SettingsDocument::from_payload_json(std::move(settings));
  co_await answer_saved_settings(call, *state, std::move(document));
}

asio::awaitable<void> reset_settings_command(CommandCall& call, ProfileStoreState* state) {
  auto document = SettingsDocument::defaults();
  co_await answer_saved_settings(call, *state, std::move(document));
}

}  // namespace ondrel::commands
