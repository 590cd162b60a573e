#pragma once
// Golden files under tests/fixtures/<folder>. After a deliberate format change, regenerate them by
// running the tests with ONDREL_UPDATE_GOLDEN=1 and review the diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ondrel_binary.hpp"

namespace ondrel::testing {

inline std::string fixture_path(const std::string& folder, const std::string& name) {
  return std::string(fixtures_dir()) + "/" + folder + "/" + name;
}

inline std::string read_fixture(const std::string& folder, const std::string& name) {
  std::ifstream in(fixture_path(folder, name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares `actual` with the golden file, which holds the text followed by one line feed.
inline void expect_golden_in(const std::string& folder, const std::string& name, const std::string& actual) {
  if (const char* update = std::getenv("ONDREL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::ofstream(fixture_path(folder, name), std::ios::binary) << actual << '\n';
    return;
  }
  EXPECT_EQ(actual + "\n", read_fixture(folder, name)) << "golden file " << folder << "/" << name;
}

inline std::string contracts_fixture_path(const std::string& name) { return fixture_path("contracts", name); }
inline std::string read_contracts_fixture(const std::string& name) { return read_fixture("contracts", name); }
inline void expect_golden(const std::string& name, const std::string& actual) { expect_golden_in("contracts", name, actual); }

}  // namespace ondrel::testing
