#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/settings/process_settings.hpp"

namespace ondrel::settings {
namespace {

class ProcessSettings : public ::testing::Test {
 protected:
  void TearDown() override { apply_process_settings(SettingsDocument::defaults()); }
};

TEST_F(ProcessSettings, AppliedDocumentGovernsLaterReads) {
  struct Case {
    std::uint32_t stored_multiplier;
    int in_force;
  };
  for (const auto& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{9, 4}}) {
    auto document = SettingsDocument::defaults();
    document.connectionsSafety.timeoutMultiplier = c.stored_multiplier;
    apply_process_settings(document);
    EXPECT_EQ(current_timeout_multiplier(), c.in_force) << c.stored_multiplier;
  }
  auto document = SettingsDocument::defaults();
  document.connectionsSafety.defaultConnectTimeoutSeconds = 42;
  document.connectionsSafety.maxResultRows = 77;
  document.connectionsSafety.applicationName = "Night shift";
  apply_process_settings(document);
  EXPECT_EQ(current_connect_timeout_seconds(), 42u);
  EXPECT_EQ(current_max_result_rows(), 77u);
  EXPECT_EQ(current_connections_safety(), document.connectionsSafety);
}

// The name sent to servers is the one of the settings in force, trimmed; blank gives "Ondrel".
TEST_F(ProcessSettings, ConnectionApplicationNameFollowsTheAppliedSettings) {
  EXPECT_EQ(connection_application_name(), "Ondrel");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "Ondrel"}, {"   \t", "Ondrel"}, {"  Reports  ", "Reports"}, {"\u00a0Nightly\u3000", "Nightly"}, {"a b", "a b"},
  };
  for (const auto& [configured, sent] : cases) {
    auto document = SettingsDocument::defaults();
    document.connectionsSafety.applicationName = configured;
    apply_process_settings(document);
    EXPECT_EQ(connection_application_name(), sent) << configured;
  }
}

}  // namespace
}  // namespace ondrel::settings
