// The settings commands on a real store: waiting for the open, the store's own errors, partial and
// older documents, and the process-wide values they make current.

#include <gtest/gtest.h>

#include "../support/store_command_fixture.hpp"
#include "contracts/settings.hpp"
#include "core/settings/process_settings.hpp"
#include "core/store/settings_row.hpp"

namespace ondrel::commands::testing {
namespace {

Json document_json(const SettingsDocument& document) {
  auto text = settings_document_to_json(document);
  EXPECT_TRUE(text.has_value());
  return json::parse(*text).value();
}

using SettingsCommands = StoreCommands;

TEST_F(SettingsCommands, LoadWaitsForTheStoreStillOpeningAndAnswersDefaultsWithoutWritingARow) {
  auto stored = SettingsDocument::defaults();
  stored.connectionsSafety.timeoutMultiplier = 4;
  start_unpublished();
  ASSERT_TRUE(store::save_settings(store(), stored));  // the store-open thread has not published yet

  auto pending = call_async("load_settings");
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(settings::current_timeout_multiplier(), 1);
  publish();
  auto answer = pending.get();
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value, document_json(stored));
  EXPECT_EQ(answer.value.begin().key(), "version");
  EXPECT_EQ(settings::current_timeout_multiplier(), 4);  // loading makes the stored values current
}

TEST_F(SettingsCommands, UpdateWaitsForTheStoreStillOpeningThenStoresAndApplies) {
  start_unpublished();
  auto pending = call_async("update_settings", Json{{"settings", {{"connectionsSafety", {{"timeoutMultiplier", 2}}}}}});
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(settings::current_timeout_multiplier(), 1);
  publish();
  auto answer = pending.get();
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value["connectionsSafety"]["timeoutMultiplier"], 2);
  EXPECT_EQ(settings::current_timeout_multiplier(), 2);
  EXPECT_EQ(json::parse(text("SELECT payload_json FROM application_settings")).value(), answer.value);
}

TEST_F(SettingsCommands, LoadWithoutARowOrWithAnUnreadableRowAnswersDefaults) {
  start_and_publish();
  auto answer = call("load_settings");
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value, document_json(SettingsDocument::defaults()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM application_settings"), 0);

  exec("INSERT INTO application_settings (id, version, payload_json) VALUES (1, 4, 'not json')");
  answer = call("load_settings");
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value, document_json(SettingsDocument::defaults()));
  EXPECT_EQ(text("SELECT payload_json FROM application_settings"), "not json");
}

TEST_F(SettingsCommands, UpdateStoresPartialAndOlderDocumentsInTheSectionedForm) {
  struct Case {
    const char* name;
    Json sent;
    std::function<void(SettingsDocument&)> expect;
  };
  const std::vector<Case> cases = {
      {"one section, one value", Json{{"connectionsSafety", {{"timeoutMultiplier", 2}}}},
       [](SettingsDocument& d) { d.connectionsSafety.timeoutMultiplier = 2; }},
      {"older flat keys", Json{{"connection-timeout", 30}, {"default-write-lock", false}},
       [](SettingsDocument& d) {
         d.connectionsSafety.defaultConnectTimeoutSeconds = 30;
         d.connectionsSafety.defaultWriteLockState = false;
       }},
      {"a multiplier outside the set falls back", Json{{"connectionsSafety", {{"timeoutMultiplier", 0}}}},
       [](SettingsDocument&) {}},
      {"empty document", Json::object(), [](SettingsDocument&) {}},
  };
  start_and_publish();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto expected = SettingsDocument::defaults();
    c.expect(expected);
    auto answer = call("update_settings", Json{{"settings", c.sent}});
    ASSERT_TRUE(answer.resolved) << answer.value.dump();
    EXPECT_EQ(answer.value, document_json(expected));
    EXPECT_EQ(json::parse(text("SELECT payload_json FROM application_settings WHERE id = 1")).value(),
              document_json(expected));
    EXPECT_EQ(settings::current_timeout_multiplier(), static_cast<int>(expected.connectionsSafety.timeoutMultiplier));
    EXPECT_EQ(settings::current_connect_timeout_seconds(), expected.connectionsSafety.defaultConnectTimeoutSeconds);
    auto loaded = call("load_settings");
    EXPECT_EQ(loaded.value, answer.value);  // what the page sees is what a restart reads back
  }
}

TEST_F(SettingsCommands, ResetPutsTheDefaultsBackAndMakesThemCurrent) {
  start_and_publish();
  ASSERT_TRUE(call("update_settings", Json{{"settings", {{"connectionsSafety", {{"timeoutMultiplier", 4}}}}}}).resolved);
  ASSERT_EQ(settings::current_timeout_multiplier(), 4);
  auto answer = call("reset_settings");
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value, document_json(SettingsDocument::defaults()));
  EXPECT_EQ(settings::current_timeout_multiplier(), 1);
  EXPECT_EQ(json::parse(text("SELECT payload_json FROM application_settings")).value(),
            document_json(SettingsDocument::defaults()));
}

TEST_F(SettingsCommands, UpdateOnAStoreThatFailedItsIntegrityCheckAppliesNothing) {
  damage_unread_page(folder_);
  start_and_publish();
  ASSERT_TRUE(state_->verify_after_open());
  opened_.reset();  // only the state holds the damaged store now

  for (const char* command : {"update_settings", "load_settings", "reset_settings"}) {
    SCOPED_TRACE(command);
    auto answer = call(command, Json{{"settings", {{"connectionsSafety", {{"timeoutMultiplier", 4}}}}}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, error_json(ErrorCode::database_corrupt));
    EXPECT_EQ(answer.value["message"], "Ondrel's encrypted local data could not be verified.");
    EXPECT_EQ(settings::current_timeout_multiplier(), 1);
  }

  // After a reset the fresh store answers its defaults.
  auto reset = call("reset_secure_storage");
  ASSERT_TRUE(reset.resolved) << reset.value.dump();
  EXPECT_EQ(reset.value, "bootstrap");
  auto loaded = call("load_settings");
  ASSERT_TRUE(loaded.resolved) << loaded.value.dump();
  EXPECT_EQ(loaded.value, document_json(SettingsDocument::defaults()));
  auto updated = call("update_settings", Json{{"settings", {{"connectionsSafety", {{"timeoutMultiplier", 2}}}}}});
  ASSERT_TRUE(updated.resolved);
  EXPECT_EQ(settings::current_timeout_multiplier(), 2);
}

TEST_F(SettingsCommands, UpdateWithoutADocumentIsRefusedBeforeAnyStoreWork) {
  // Nothing is published: a body that reached the store would wait for ever.
  auto answer = call("update_settings", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value,
            "invalid args `settings` for command `update_settings`: command update_settings missing required key settings");
}

}  // namespace
}  // namespace ondrel::commands::testing
