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

std::string source_file(const std::string& name) {
  const auto root = std::filesystem::path(testing::fixtures_dir()).parent_path().parent_path();
  std::ifstream in(root / "src/app/page" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageBundle, ServesOurPageFilesByExactPath) {
  EXPECT_EQ(page_asset_paths(), (std::vector<std::string>{"/app.js", "/index.html", "/style.css"}));

  auto index = find_page_asset("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
  const std::string html(index->bytes);
  EXPECT_NE(html.find("<h1 id=\"product\">Ondrel</h1>"), std::string::npos);
  EXPECT_NE(html.find("Version 1.0.0"), std::string::npos);
  EXPECT_EQ(html.find("@ONDREL_"), std::string::npos);  // every placeholder filled

  for (const char* name : {"app.js", "style.css"}) {
    auto asset = find_page_asset(std::string("/") + name);
    ASSERT_TRUE(asset) << name;
    EXPECT_EQ(std::string(asset->bytes), source_file(name)) << name;
  }
  EXPECT_EQ(find_page_asset("/app.js")->mime_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(find_page_asset("/style.css")->mime_type, "text/css; charset=utf-8");

  for (const char* missing : {"", "/", "index.html", "/INDEX.html", "/index.html?x", "/../CMakeLists.txt",
                              "/page_bundle.cmake", "/embed_page_bundle.cmake"}) {
    EXPECT_FALSE(find_page_asset(missing)) << missing;
  }
  EXPECT_TRUE(page_script_hashes().empty());
}

}  // namespace
}  // namespace ondrel::app
