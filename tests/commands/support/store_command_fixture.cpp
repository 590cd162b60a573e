#include "store_command_fixture.hpp"

#include "contracts/settings.hpp"
#include "core/settings/process_settings.hpp"

namespace ondrel::commands::testing {

Json error_json(ErrorCode code) { return AppError::of(code).to_json(); }

StoreCommands::StoreCommands() {
  auto [state, publisher] = store::ProfileStoreState::create();
  state_ = state;
  publisher_.emplace(std::move(publisher));
  shell_.states().manage(state_);
}

StoreCommands::~StoreCommands() {
  // Process-wide values must not leak into the next test.
  settings::apply_process_settings(SettingsDocument::defaults());
}

void StoreCommands::start_unpublished() {
  auto started = store::testing::start(folder_);
  manager_ = std::make_shared<store::SecureStorageManager>(started.manager);
  shell_.states().manage(manager_);
  opened_.emplace(std::move(started.store));
}

void StoreCommands::start_and_publish() {
  start_unpublished();
  publish();
}

void StoreCommands::publish() {
  ASSERT_TRUE(opened_.has_value());
  publisher_->publish(*opened_);
}

store::ProfileStore& StoreCommands::store() {
  EXPECT_TRUE(opened_ && opened_->has_value());
  return ***opened_;
}

std::string StoreCommands::text(const std::string& sql) {
  auto lock = store().ensure_usable();
  return store::testing::text_of(lock->connection(), sql);
}

std::int64_t StoreCommands::count(const std::string& sql) {
  auto lock = store().ensure_usable();
  return store::testing::int_of(lock->connection(), sql);
}

void StoreCommands::exec(const std::string& sql) {
  auto lock = store().ensure_usable();
  store::testing::exec(lock->connection(), sql);
}

std::string StoreCommands::workspace_id() { return text("SELECT id FROM workspaces LIMIT 1"); }

}  // namespace ondrel::commands::testing
