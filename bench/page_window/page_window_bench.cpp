// Time from a run to the first rows drawn, and to the last of 1,000,000 rows drawn, in our page
// inside the real window shell (WebKitGTK) under an X server. The rows come from the window
// tests' stand-in backend through the shell's events, in batches of 5,000, at most three ahead of
// the page's acknowledgements, so the figures are the cost of the shell's event path and of the
// page: decoding, storing, drawing and acknowledging. Each run starts in a new window.
// Run: ninja bench_page_window (under xvfb-run), or under any X server:
//   ondrel_bench_page_window [rows]

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/shell_options.hpp"
#include "page_driver.hpp"
#include "played_backend.hpp"
#include "platform/shell.hpp"

namespace {

using namespace ondrel;
using app::page_driver::in_page;
using app::page_driver::page_reaches;
using app::page_driver::page_reaches_while_moving;
using app::page_driver::PlayedBackend;
using app::page_driver::pump_until;

struct Marks {
  double first_ms = 0;
  double last_ms = 0;
};

// Marks taken in the page: the key press, the first grid row on screen and the last row counted
// and then painted (the frame after each).
constexpr const char* mark_script = R"(
  const marks = (window.__marks = {});
  document.addEventListener('keydown', (event) => { if (event.key === 'Enter') marks.run ??= performance.now(); }, { capture: true });
  new MutationObserver(() => {
    if (marks.first === undefined && document.querySelector('.grid-row')) {
      requestAnimationFrame(() => { marks.first ??= performance.now(); });
    }
    const counted = Number(document.querySelector('.row-count')?.getAttribute('data-rows') ?? 0);
    if (marks.last === undefined && counted === TOTAL) requestAnimationFrame(() => { marks.last ??= performance.now(); });
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-rows'] });
  return 1;
)";

std::optional<Marks> once(int rows, std::string& failure) {
  auto made = platform::make_shell(app::desktop_shell_options(app::app_config()));
  if (!made) {
    failure = made.error();
    return std::nullopt;
  }
  platform::Shell& shell = **made;
  PlayedBackend backend(shell, ONDREL_PAGE_FIXTURES, rows, 5000);
  backend.install();

  if (page_reaches(shell, "document.querySelectorAll('.profile[data-profile=\"Local PG\"]').length", "1") != "1") {
    failure = "the connection tree did not appear";
    return std::nullopt;
  }
  auto opened = in_page(shell,
                        "document.querySelector('.profile[data-profile=\"Local PG\"] .profile-row').focus();"
                        "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"
                        "return 1;");
  if (!opened || page_reaches(shell, "document.querySelectorAll('.cm-content').length", "1") != "1") {
    failure = "no SQL editor opened";
    return std::nullopt;
  }
  std::string marks = mark_script;
  marks.replace(marks.find("TOTAL"), 5, std::to_string(rows));
  if (!in_page(shell, "const editor = document.querySelector('.cm-content'); editor.focus();"
                      "document.execCommand('insertText', false, 'select * from generate_series(1, " +
                          std::to_string(rows) + ")'); return 1;") ||
      !in_page(shell, marks)) {
    failure = "the page did not take the SQL text";
    return std::nullopt;
  }
  GtkWidget* window = nullptr;
  if (!pump_until([&] { return (window = app::page_driver::main_toplevel()) != nullptr && gtk_widget_get_mapped(window); })) {
    failure = "the window was not shown";
    return std::nullopt;
  }
  app::page_driver::press(window, {XK_Control_L, XK_Return});
  const auto acknowledged = [&] { return backend.run() ? long{backend.run()->acknowledged()} : -1L; };
  if (page_reaches_while_moving(shell, "window.__marks.last !== undefined", "true", acknowledged) != "true") {
    failure = "the run stalled after " + std::to_string(acknowledged()) + " acknowledged batches";
    return std::nullopt;
  }
  const auto taken = in_page(shell, "return window.__marks;");
  if (!taken) {
    failure = taken.error();
    return std::nullopt;
  }
  const auto values = nlohmann::json::parse(*taken);
  const double run = values.at("run").get<double>();
  return Marks{values.at("first").get<double>() - run, values.at("last").get<double>() - run};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "ondrel_bench_page_window needs an X server (run it under xvfb-run)\n");
    return 2;
  }
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  constexpr int runs = 3;
  std::vector<double> first, last;
  for (int i = 0; i < runs; ++i) {
    std::string failure;
    const auto marks = once(rows, failure);
    if (!marks) {
      std::fprintf(stderr, "run %d failed: %s\n", i + 1, failure.c_str());
      return 1;
    }
    first.push_back(marks->first_ms);
    last.push_back(marks->last_ms);
  }
  std::printf("page grid in the window shell (WebKitGTK), %d rows in batches of 5,000 (median of %d runs):\n", rows, runs);
  std::printf("  run to first rows drawn: %.0f ms\n", median(first));
  std::printf("  run to last row drawn:   %.0f ms (%.0f rows/s)\n", median(last), rows / (median(last) / 1000.0));
  return 0;
}
