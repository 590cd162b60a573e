// The per-user link-scheme handler: the Exec quoting of desktop entries, the edit of
// mimeapps.list that leaves every other entry alone, and a registration into temporary XDG
// folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/link_scheme.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "support/scoped_env.hpp"

namespace ondrel::platform {
namespace {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopEntry, ExecArgumentQuotesAndEscapes) {
  struct Case {
    std::string path;
    std::string quoted;
  };
  const Case cases[] = {
      {"/usr/bin/ondrel", R"("/usr/bin/ondrel")"},
      {"/opt/My Apps/ondrel", R"("/opt/My Apps/ondrel")"},
      {"/tmp/a\"b", R"("/tmp/a\\"b")"},
      {"/tmp/$HOME/`x`", R"("/tmp/\\$HOME/\\`x\\`")"},
      {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
      {"/tmp/100%/ondrel", R"("/tmp/100%%/ondrel")"},
      {"/tmp/semi;colon&(x)'q'~#*?<>|", R"("/tmp/semi;colon&(x)'q'~#*?<>|")"},
      {"/tmp/caf\xc3\xa9", "\"/tmp/caf\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    auto quoted = xdg::exec_argument(c.path);
    ASSERT_TRUE(quoted) << c.path;
    EXPECT_EQ(*quoted, c.quoted) << c.path;
  }
  for (const char* bad : {"/tmp/new\nline", "/tmp/tab\there", "/tmp/cr\r"}) {
    EXPECT_FALSE(xdg::exec_argument(bad)) << bad;
  }
}

TEST(DesktopEntry, DeclaresTheSchemeAndTakesOneUrl) {
  auto entry = xdg::scheme_handler_entry("Ondrel", "ondrel", "/opt/On drel/ondrel");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry,
            "[Desktop Entry]\nType=Application\nName=Ondrel\nExec=\"/opt/On drel/ondrel\" %u\n"
            "MimeType=x-scheme-handler/ondrel;\nNoDisplay=true\nTerminal=false\n");
  EXPECT_FALSE(xdg::scheme_handler_entry("Ondrel", "ondrel", "/tmp/x\ny"));
}

TEST(DesktopEntry, DefaultApplicationEditKeepsOtherEntries) {
  const std::string mime = "x-scheme-handler/ondrel";
  const std::string ours = "com.ondrel.app.url-handler.desktop";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"empty file", "", "[Default Applications]\nx-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n"},
      {"no default group",
       "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n"},
      {"appended at the end of the group, before the next one",
       "[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nx-scheme-handler/ondrel=other.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n\n"
       "[Added Associations]\nx-scheme-handler/ondrel=other.desktop;\n"},
      {"an earlier handler is replaced in place, repeats dropped",
       "# mine\n[Default Applications]\nx-scheme-handler/ondrel = old.desktop\ntext/html=firefox.desktop\n"
       "x-scheme-handler/ondrel=older.desktop\n",
       "# mine\n[Default Applications]\nx-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n"
       "text/html=firefox.desktop\n"},
      {"a longer key with the same start is another type",
       "[Default Applications]\nx-scheme-handler/ondrel-beta=beta.desktop",
       "[Default Applications]\nx-scheme-handler/ondrel-beta=beta.desktop\n"
       "x-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xdg::with_default_application(c.before, mime, ours), c.after) << c.name;
    // Doing it twice changes nothing more.
    EXPECT_EQ(xdg::with_default_application(c.after, mime, ours), c.after) << c.name;
  }
}

using ondrel::testing::ScopedEnv;

TEST(LinkScheme, RegistersIntoTheUsersXdgFolders) {
  char name[] = "/tmp/ondrel-link-scheme-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(name);
  ScopedEnv data("XDG_DATA_HOME", (root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
  std::filesystem::create_directories(root / "config");
  {
    std::ofstream existing(root / "config" / "mimeapps.list");
    existing << "[Default Applications]\ntext/html=firefox.desktop\n";
  }

  const LinkSchemeHandler handler{"ondrel", "Ondrel", "com.ondrel.app.url-handler", "/opt/On drel/ondrel"};
  ASSERT_TRUE(register_link_scheme_handler(handler));
  // A second registration (every start does one) gives the same files.
  auto again = register_link_scheme_handler(handler);
  ASSERT_TRUE(again) << again.error();

  const auto entry = read_file(root / "data" / "applications" / "com.ondrel.app.url-handler.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/On drel/ondrel\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/ondrel;\n"), std::string::npos) << entry;
  EXPECT_EQ(read_file(root / "config" / "mimeapps.list"),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/ondrel=com.ondrel.app.url-handler.desktop\n");
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(root / "config")) ++files;
  EXPECT_EQ(files, 1);

  // A config folder that cannot be written is reported, not ignored.
  std::filesystem::remove_all(root / "config");
  { std::ofstream blocker(root / "config"); }
  EXPECT_FALSE(register_link_scheme_handler(handler));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace ondrel::platform
