// The credential store implementations: the in-process one and the Secret Service one. The real
// Secret Service cases run under scripts/with-secret-service.sh (a private gnome-keyring).

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/in_memory_credential_store.hpp"
#include "platform/system_credential_store.hpp"

namespace ondrel::platform {
namespace {

bool secret_service_expected() { return std::getenv("ONDREL_TEST_SECRET_SERVICE") != nullptr; }

// Binary secrets with zero bytes and high bytes must come back unchanged.
SecretBytes binary_secret() {
  SecretBytes secret(32);
  for (std::size_t i = 0; i < secret.size(); ++i) secret.data()[i] = static_cast<std::uint8_t>(i * 37);
  return secret;
}

void check_round_trip(CredentialStore& store) {
  const std::string service = "com.ondrel.app.test";
  ASSERT_TRUE(store.remove(service, "a").has_value());  // removing nothing succeeds
  auto missing = store.get(service, "a");
  ASSERT_TRUE(missing.has_value()) << missing.error().detail;
  EXPECT_FALSE(missing->has_value());

  ASSERT_TRUE(store.set(service, "a", binary_secret()).has_value());
  ASSERT_TRUE(store.set(service, "b", SecretBytes(16)).has_value());
  auto a = store.get(service, "a");
  ASSERT_TRUE(a.has_value() && a->has_value());
  EXPECT_EQ(**a, binary_secret());
  auto b = store.get(service, "b");
  ASSERT_TRUE(b.has_value() && b->has_value());
  EXPECT_EQ((*b)->size(), 16u);
  EXPECT_FALSE(store.get("com.ondrel.app.other", "a")->has_value());  // the service is part of the address

  SecretBytes replaced(32);
  replaced.data()[0] = 1;
  ASSERT_TRUE(store.set(service, "a", replaced).has_value());
  EXPECT_EQ(**store.get(service, "a"), replaced);
  ASSERT_TRUE(store.remove(service, "a").has_value());
  EXPECT_FALSE(store.get(service, "a")->has_value());
  ASSERT_TRUE(store.remove(service, "b").has_value());
}

TEST(CredentialStore, InMemoryRoundTrip) {
  InMemoryCredentialStore store;
  check_round_trip(store);
  store.set_unavailable(true);
  EXPECT_FALSE(store.get("s", "a").has_value());
  EXPECT_FALSE(store.set("s", "a", binary_secret()).has_value());
  EXPECT_FALSE(store.remove("s", "a").has_value());
}

TEST(SecretService, RoundTripOnARealKeyring) {
  if (!secret_service_expected()) GTEST_SKIP() << "runs under scripts/with-secret-service.sh";
  check_round_trip(*make_system_credential_store());
}

TEST(SecretService, NoSessionBusIsUnavailableAtOnce) {
  if (secret_service_expected()) GTEST_SKIP() << "a Secret Service is running";
  // Without a session bus every call fails instead of waiting.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved_value = saved != nullptr ? saved : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ondrel-test-bus", 1);
  auto store = make_system_credential_store();
  EXPECT_FALSE(store->get("com.ondrel.app.test", "a").has_value());
  EXPECT_FALSE(store->set("com.ondrel.app.test", "a", binary_secret()).has_value());
  if (saved != nullptr) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace ondrel::platform
