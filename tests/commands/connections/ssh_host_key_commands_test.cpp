#include <gtest/gtest.h>

#include <string>

#include "../support/headless_commands.hpp"
#include "core/store/known_hosts_cache.hpp"

namespace ondrel::commands::testing {
namespace {

// Written by ssh-keygen together with its fingerprint as ssh-keygen -l prints it.
constexpr const char* kKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJLw+4k4WyBSkNgz8KtPdEa4ZTjMnFg1VwpyItcqQmpK test";
constexpr const char* kFingerprint = "SHA256:ocvhIETajq+bHuMAqq0ETHchTZauEoPs7GO7+G5SkFY";

class PendingHostKey : public HeadlessCommands {
 protected:
  PendingHostKey() {
    auto key = store::parse_openssh_public_key(kKey);
    EXPECT_TRUE(key.has_value());
    store::known_hosts_cache().set_pending("bastion.example.org", 2222, *key);
  }
  ~PendingHostKey() override { store::known_hosts_cache().remove_pending("bastion.example.org", 2222); }
};

TEST_F(PendingHostKey, HostIsMatchedAsTheWaitingAttemptStoredIt) {
  const Json expected{{"host", "bastion.example.org"}, {"port", 2222}, {"algorithm", "ssh-ed25519"},
                      {"fingerprint", kFingerprint}};
  for (const char* host : {"bastion.example.org", "  [BASTION.Example.ORG] ", "Bastion.example.org"}) {
    SCOPED_TRACE(host);
    auto answer = call("pending_ssh_host_key", Json{{"host", host}, {"port", 2222}});
    ASSERT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value.dump(), expected.dump());  // the key order is part of the answer
  }
}

TEST_F(PendingHostKey, NothingWaitingIsNull) {
  for (const Json& payload : {Json{{"host", "bastion.example.org"}, {"port", 22}},
                              Json{{"host", "other.example.org"}, {"port", 2222}}}) {
    auto answer = call("pending_ssh_host_key", payload);
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, nullptr);
  }
}

TEST_F(PendingHostKey, PortMustBeAnIntegerFrom0To65535) {
  struct Case {
    Json port;
    std::string detail;
  };
  const Case cases[] = {
      {65536, "invalid value: integer `65536`, expected u16"},
      {-1, "invalid value: integer `-1`, expected u16"},
      {22.5, "invalid type: floating point `22.5`, expected u16"},
      {"22", R"(invalid type: string "22", expected u16)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port.dump());
    auto answer = call("pending_ssh_host_key", Json{{"host", "bastion.example.org"}, {"port", c.port}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, invalid_args("pending_ssh_host_key", "port", c.detail));
  }
  EXPECT_TRUE(call("pending_ssh_host_key", Json{{"host", "h"}, {"port", 0}}).resolved);
  EXPECT_TRUE(call("pending_ssh_host_key", Json{{"host", "h"}, {"port", 65535}}).resolved);
}

}  // namespace
}  // namespace ondrel::commands::testing
