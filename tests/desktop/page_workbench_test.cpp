// The workbench page in the real window shell (WebKitGTK), against a stand-in backend that answers
// the page's commands from the recorded answers the page's own tests use and plays the SQL run
// protocol: batches as events, at most three ahead of the page's acknowledgements. It checks what
// only the real web view can show: the bundle runs under the program's policy, the views appear
// for the registered commands, and 200,000 rows reach the grid through the shell's events, each
// batch acknowledged once, with the last row on screen after scrolling.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/shell_options.hpp"
#include "page_driver.hpp"
#include "played_backend.hpp"
#include "platform/shell.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::app {
namespace {

using nlohmann::json;
using page_driver::in_page;
using page_driver::page_reaches;
using page_driver::page_reaches_while_moving;
using page_driver::PlayedBackend;
using page_driver::pump_until;
using platform::Shell;

TEST(PageWorkbench, StreamsRowsIntoTheGridThroughTheShellsEvents) {
  auto made = platform::make_shell(desktop_shell_options(app_config()));
  ASSERT_TRUE(made) << made.error();
  Shell& shell = **made;
  constexpr int total = 200'000;
  PlayedBackend backend(shell, std::filesystem::path(testing::fixtures_dir()).parent_path() / "page" / "fixtures", total, 5000);
  backend.install();
  const json& tree = backend.tree();

  ASSERT_EQ(page_reaches(shell, "document.querySelectorAll('.profile[data-profile=\"Local PG\"]').length", "1"), "1");
  // Keyboard first: Enter on the profile opens an editor; the SQL is typed into it.
  ASSERT_TRUE(in_page(shell,
                      "document.querySelector('.profile[data-profile=\"Local PG\"] .profile-row').focus();"
                      "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"
                      "return 1;"));
  ASSERT_EQ(page_reaches(shell, "document.querySelectorAll('.cm-content').length", "1"), "1");
  ASSERT_TRUE(in_page(shell,
                      "const editor = document.querySelector('.cm-content'); editor.focus();"
                      "document.execCommand('insertText', false, 'select * from generate_series(1,200000)');"
                      "return 1;"));
  // Ctrl+Enter from the keyboard of the X server, as the user presses it.
  GtkWidget* window = nullptr;
  ASSERT_TRUE(pump_until([&] { return (window = page_driver::main_toplevel()) != nullptr && gtk_widget_get_mapped(window); }));
  page_driver::press(window, {XK_Control_L, XK_Return});

  // The page acknowledges each batch once it is drawn; the run is stalled only when that stops.
  ASSERT_EQ(page_reaches_while_moving(shell, "document.querySelector('.results').dataset.phase", "\"completed\"",
                                      [&] { return backend.run() ? long{backend.run()->acknowledged()} : -1L; }),
            "\"completed\"")
      << "stalled; batches acknowledged: " << (backend.run() ? backend.run()->acknowledged() : 0) << ", page: "
      << in_page(shell, "const s = document.querySelector('.row-count'); return s ? s.dataset.rows : null;").value_or("no answer");
  // The run was prepared from the editor's text, for the profile, under the editor's own id.
  const json& prepared = backend.prepared();
  EXPECT_EQ(prepared.value("profileId", ""), tree["workspaces"][0]["environments"][0]["connections"][0]["id"]);
  EXPECT_EQ(prepared.value("sql", ""), "select * from generate_series(1,200000)");
  EXPECT_EQ(prepared.value("scope", ""), "script");
  EXPECT_EQ(prepared.value("editorId", "").size(), 36u) << prepared.dump();
  EXPECT_EQ(in_page(shell, "return document.querySelector('.row-count').dataset.rows;").value_or(""), "\"200000\"");
  ASSERT_EQ(backend.runs_started(), 1);
  EXPECT_EQ(backend.run()->acknowledged(), total / 5000);
  EXPECT_EQ(backend.stray_acknowledgements(), 0);
  EXPECT_TRUE(backend.run()->ended());
  EXPECT_TRUE(backend.run()->delivered());

  // Scrolled to the end, the last row is drawn; only the rows in view exist in the page.
  ASSERT_TRUE(in_page(shell,
                      "const v = document.querySelector('.grid-viewport'); v.scrollTop = v.scrollHeight; return 1;"));
  EXPECT_EQ(page_reaches(shell,
                         "document.querySelector('.grid-row[data-row=\"199999\"] [role=gridcell]')?.textContent ?? null",
                         "\"200000\""),
            "\"200000\"");
  const auto rows_in_page = in_page(shell, "return document.querySelectorAll('.grid-row').length;");
  ASSERT_TRUE(rows_in_page);
  EXPECT_LT(std::stoi(*rows_in_page), 80);

  // What the window shows, kept with the build's test artefacts.
  const auto artefacts = std::filesystem::path(testing::ondrel_binary()).parent_path().parent_path() / "test-artefacts" / "desktop";
  std::filesystem::create_directories(artefacts);
  auto captured = std::make_shared<std::optional<Expected<void, std::string>>>();
  shell.capture_page("main", (artefacts / "workbench-200000-rows.png").string(),
                     [captured](Expected<void, std::string> done) { *captured = std::move(done); });
  ASSERT_TRUE(pump_until([&] { return captured->has_value(); }));
  EXPECT_TRUE(**captured) << (*captured)->error();
}

}  // namespace
}  // namespace ondrel::app
