// Starts at the same moment as separate processes, as a user double-clicking twice (or a start
// that got past the single-instance guard) makes them: of all first starts exactly one key reaches
// the bootstrap file and every start uses that key; and only one process at a time holds the data
// folder's store, also after a holder was killed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/store/store_folder.hpp"
#include "core/store/store_key.hpp"
#include "store_test_support.hpp"
#include "support/test_child.hpp"

namespace ondrel::store {
namespace {

using ::ondrel::testing::TestChild;

std::string hex(const platform::SecretBytes& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text.push_back(digits[bytes.data()[i] >> 4]);
    text.push_back(digits[bytes.data()[i] & 0x0f]);
  }
  return text;
}

// A first start in a child: waits until the parent closes its input (so that all of them go at
// once), loads or creates the key, prints it, then opens the store with it as a start does.
ONDREL_TEST_CHILD_ROLE(first_start) {
  char ignored = 0;
  while (::read(0, &ignored, 1) > 0) {
  }
  const std::filesystem::path folder = argument;
  auto key = load_or_create_store_key(folder / "ondrel-metadata.sqlite3", folder / "metadata.bootstrap",
                                      std::make_shared<BootstrapKeyFile>(),
                                      std::make_shared<CredentialStoreMetadataKeychain>(
                                          std::make_shared<platform::InMemoryCredentialStore>()));
  if (!key) {
    std::printf("error %s\n", std::string(key.error().message()).c_str());
    return 1;
  }
  std::printf("key %s\n", hex(key->key).c_str());
  std::fflush(stdout);
  // Creating the store at the same moment as another start may fail; it must never use another key.
  (void)open_store_file(folder / "ondrel-metadata.sqlite3", key->key);
  return 0;
}

// Holds the store of the folder until killed.
ONDREL_TEST_CHILD_ROLE(hold_store_folder) {
  auto claim = claim_store_folder(argument);
  std::printf("%s\n", claim ? "held" : claim.error().reason.c_str());
  std::fflush(stdout);
  char ignored = 0;
  while (::read(0, &ignored, 1) > 0) {
  }
  return 0;
}

TEST(FirstStartRace, ConcurrentFirstStartsAllUseTheOneKeyOnDisk) {
  constexpr int kRounds = 6;
  constexpr int kStarts = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    testing::TempDir dir;
    std::vector<std::unique_ptr<TestChild>> starts;
    for (int i = 0; i < kStarts; ++i) starts.push_back(std::make_unique<TestChild>("first_start", dir.path().string()));
    for (auto& child : starts) child->close_input();

    std::vector<std::optional<std::string>> said;
    for (auto& child : starts) {
      said.push_back(child->read_line());
      EXPECT_EQ(child->wait(), 0);
    }
    const auto file = testing::read_file(dir.path() / "metadata.bootstrap");
    ASSERT_EQ(file.size(), 33u);
    const platform::SecretBytes on_disk(file.data() + 1, 32);
    for (const auto& line : said) EXPECT_EQ(line, "key " + hex(on_disk));
    // No temporary key file is left behind, and the store that was made opens with the key on disk.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    for (const auto& name : names) EXPECT_EQ(name.find("metadata.bootstrap."), std::string::npos) << name;
    auto db = testing::raw_open(dir.path() / "ondrel-metadata.sqlite3", on_disk);
    EXPECT_TRUE(probe_store_unlock(db.get(), true).has_value());
    EXPECT_TRUE(check_store_integrity(db.get()).has_value());
  }
}

TEST(StoreFolderClaim, OneProcessAtATimeAndAKilledHolderLetsGo) {
  testing::TempDir dir;
  const auto folder = dir.path() / "com.ondrel.app";
  {
    TestChild holder("hold_store_folder", folder.string());
    ASSERT_EQ(holder.read_line(), "held");
    auto refused = claim_store_folder(folder);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, StoreFolderRefusal::Kind::in_use);
    EXPECT_EQ(store_folder_refusal_line(folder, refused.error()),
              "Ondrel is already running with the data folder " + folder.string() +
                  " (its local store is held by another Ondrel process)");
    holder.kill();
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
  }
  auto claimed = claim_store_folder(folder);
  ASSERT_TRUE(claimed.has_value()) << claimed.error().reason;
  // Within one process too: a second claim is refused while the first is held.
  EXPECT_EQ(claim_store_folder(folder).error().kind, StoreFolderRefusal::Kind::in_use);
}

}  // namespace
}  // namespace ondrel::store
