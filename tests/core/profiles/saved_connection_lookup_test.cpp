#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profiles/saved_connection_lookup.hpp"

namespace ondrel::profiles {
namespace {

struct SavedConnection {
  std::string id;
  std::string name;
};

TEST(FindSavedConnection, FirstMatchInGroupOrder) {
  std::vector<std::vector<SavedConnection>> groups = {
      {{"a", "first group a"}},
      {{"b", "second group b"}, {"a", "second group a"}},
  };
  EXPECT_EQ(find_saved_connection(groups, "a")->name, "first group a");
  EXPECT_EQ(find_saved_connection(groups, "b")->name, "second group b");
  EXPECT_FALSE(find_saved_connection(groups, "A"));
  EXPECT_FALSE(find_saved_connection(std::vector<std::vector<SavedConnection>>{}, "a"));
}

}  // namespace
}  // namespace ondrel::profiles
