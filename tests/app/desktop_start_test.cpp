// Small pieces of the desktop start: the backdrop step's messages and what a start's arguments
// put in the open-request queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_backdrop.hpp"
#include "core/open_requests/open_request_state.hpp"

namespace ondrel::app {
namespace {

TEST(WindowBackdrop, FallsBackToAcrylicAndReportsBothRefusals) {
  struct Case {
    const char* name;
    bool has_window;
    bool mica_ok;
    bool acrylic_ok;
    std::vector<Backdrop> tried;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"no window", false, true, true, {}, "Ondrel could not find its main window to apply the Windows backdrop"},
      {"mica applies", true, true, true, {Backdrop::mica}, std::nullopt},
      {"acrylic after mica", true, false, true, {Backdrop::mica, Backdrop::acrylic}, std::nullopt},
      {"both refused", true, false, false, {Backdrop::mica, Backdrop::acrylic},
       "Ondrel could not apply a Windows system backdrop: Mica: no mica; Acrylic: no acrylic"},
  };
  for (const auto& c : cases) {
    std::vector<Backdrop> tried;
    auto line = apply_main_window_backdrop(c.has_window, [&](Backdrop backdrop) -> Expected<void, std::string> {
      tried.push_back(backdrop);
      const bool ok = backdrop == Backdrop::mica ? c.mica_ok : c.acrylic_ok;
      if (ok) return {};
      return Unexpected(std::string(backdrop == Backdrop::mica ? "no mica" : "no acrylic"));
    });
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(tried, c.tried) << c.name;
  }
  // This platform's facility goes through the same step and applies without a message.
  EXPECT_EQ(apply_main_window_backdrop(true, apply_platform_backdrop), std::nullopt);
}

TEST(OpenRequestQueue, TakesLinksAndArgumentsOfAStart) {
  using open_requests::OpenInput;
  using open_requests::OpenInputSource;
  const std::vector<std::string> args = {"/usr/bin/ondrel", "query.sql",  "--mcp-background", "ONDREL://connect/p1",
                                         "",                "ondrel:x", "ondrelx:y"};
  EXPECT_EQ(open_requests::open_inputs_from_arguments(args, "/home/u", OpenInputSource::second_start),
            (std::vector<OpenInput>{{OpenInputSource::second_start, "query.sql", "/home/u"},
                                    {OpenInputSource::link, "ONDREL://connect/p1", ""},
                                    {OpenInputSource::link, "ondrel:x", ""},
                                    {OpenInputSource::second_start, "ondrelx:y", "/home/u"}}));
  // Without a working folder a path means nothing; links still count.
  EXPECT_EQ(open_requests::open_inputs_from_arguments(args, "", OpenInputSource::launch_argument),
            (std::vector<OpenInput>{{OpenInputSource::link, "ONDREL://connect/p1", ""},
                                    {OpenInputSource::link, "ondrel:x", ""}}));
  EXPECT_TRUE(open_requests::open_inputs_from_arguments({"/usr/bin/ondrel"}, "/", OpenInputSource::second_start).empty());

  open_requests::OpenRequestState queue;
  queue.queue({{OpenInputSource::link, "ondrel:a", ""}});
  queue.queue(std::vector<OpenInput>(open_requests::OpenRequestState::max_pending + 5,
                                     OpenInput{OpenInputSource::second_start, "b.sql", "/"}));
  EXPECT_EQ(queue.pending().size(), open_requests::OpenRequestState::max_pending);
  EXPECT_EQ(queue.pending().front().text, "ondrel:a");
  EXPECT_FALSE(queue.page_ready());
  EXPECT_EQ(queue.take_pending().size(), open_requests::OpenRequestState::max_pending);
  EXPECT_TRUE(queue.page_ready());
  EXPECT_TRUE(queue.take_pending().empty());

  // Long inputs are capped by their bytes as well: a thousand links of 1 MiB do not all stay.
  open_requests::OpenRequestState big;
  const std::string link = "ondrel:" + std::string(1u << 20, 'x');
  for (int i = 0; i < 1100; ++i) big.queue({{OpenInputSource::link, link, ""}});
  const auto kept = big.pending();
  std::size_t bytes = 0;
  for (const auto& input : kept) bytes += input.text.size() + input.working_dir.size();
  EXPECT_LE(bytes, open_requests::OpenRequestState::max_pending_bytes);
  EXPECT_EQ(kept.size(), open_requests::OpenRequestState::max_pending_bytes / link.size());
  // Once the page collected them, there is room again.
  EXPECT_EQ(big.take_pending().size(), kept.size());
  big.queue({{OpenInputSource::link, link, ""}});
  EXPECT_EQ(big.pending().size(), 1u);
}

}  // namespace
}  // namespace ondrel::app
