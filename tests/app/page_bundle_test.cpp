// The page bundle compiled into the program: every file answers its exact bytes by path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/page_bundle.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

// The bundle as the build wrote it, beside bin/ in the build tree.
std::string built_file(const std::string& name) {
  const auto tree = std::filesystem::path(testing::ondrel_binary()).parent_path().parent_path();
  std::ifstream in(tree / "page" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageBundle, ServesOurPageFilesByExactPath) {
  EXPECT_EQ(page_asset_paths(), (std::vector<std::string>{"/app.css", "/app.js", "/index.html"}));

  auto index = find_page_asset("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
  const std::string html(index->bytes);
  EXPECT_NE(html.find("<title>Ondrel</title>"), std::string::npos);
  EXPECT_NE(html.find("data-version=\"1.0.0\""), std::string::npos);
  // No inline script: the page's scripts are files of the bundle, admitted by 'self'.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("@ONDREL_"), std::string::npos);  // every placeholder filled

  for (const char* name : {"app.js", "app.css"}) {
    auto asset = find_page_asset(std::string("/") + name);
    ASSERT_TRUE(asset) << name;
    EXPECT_EQ(std::string(asset->bytes), built_file(name)) << name;
  }
  EXPECT_EQ(find_page_asset("/app.js")->mime_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(find_page_asset("/app.css")->mime_type, "text/css; charset=utf-8");
  EXPECT_GT(find_page_asset("/app.js")->bytes.size(), 100'000u);  // the whole workbench, not a stub

  for (const char* missing : {"", "/", "index.html", "/INDEX.html", "/index.html?x", "/../CMakeLists.txt",
                              "/page_bundle.cmake", "/build.mjs", "/src/main.tsx"}) {
    EXPECT_FALSE(find_page_asset(missing)) << missing;
  }
  EXPECT_TRUE(page_script_hashes().empty());
}

}  // namespace
}  // namespace ondrel::app
