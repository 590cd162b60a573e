// Turning a process argument into a file to open.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/open_requests/file_argument.hpp"

namespace ondrel::open_requests {
namespace {

namespace fs = std::filesystem;

TEST(FileArgumentToPath, OptionsLinksFileUrlsAndRelativePaths) {
  const fs::path base = "/work/docs";
  struct Case {
    const char* argument;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"--mcp-background", std::nullopt},
      {"-x", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"ondrel://open?x=1", std::nullopt},
      {"ONDREL:open", std::nullopt},
      {"https://example.com/a.sql", std::nullopt},
      {"notes://x", std::nullopt},
      {"FILE:///home/user/My%20Data/A.SQL", fs::path("/home/user/My Data/A.SQL")},
      {"file://localhost/tmp/x.db", fs::path("/tmp/x.db")},
      {"file://server/share/x.db", std::nullopt},
      {"file:///tmp/bad%2", std::nullopt},
      {"file:///tmp/a%2Fb", std::nullopt},
      {"report.sql", fs::path("/work/docs/report.sql")},
      {"  sub/dir.sqlite ", fs::path("/work/docs/sub/dir.sqlite")},
      {"/abs/file.csv", fs::path("/abs/file.csv")},
      {"ondrelx:thing", fs::path("/work/docs/ondrelx:thing")},
  };
  for (const auto& c : cases) EXPECT_EQ(file_argument_to_path(c.argument, base), c.expected) << c.argument;
}

}  // namespace
}  // namespace ondrel::open_requests
