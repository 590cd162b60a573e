// Error positions in the editor text and the notice collection of one statement.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/sql_run_feedback/error_position.hpp"
#include "core/sql_run_feedback/notice_buffer.hpp"

namespace ondrel::sql_run_feedback {
namespace {

TEST(RunFeedbackPosition, Utf16PositionCountsFromTheFirstSignificantCharacter) {
  struct Case {
    const char* name;
    std::string statement;
    std::size_t byte;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases = {
      {"plain", "SELECT x", 7, 107},
      {"leading blanks skipped", "  \n SELECT x", 11, 107},
      {"line comment skipped", "-- hi\nSELECT x", 13, 107},
      {"block comment skipped", "/* a /* b */SELECT x", 19, 107},
      {"emoji counts two units", "SELECT '\xF0\x9F\x98\x80' x", 14, 112},
      {"two-byte letter counts one unit", "SELECT '\xC3\xA9' x", 12, 111},
      {"before the anchor", "   SELECT", 1, 100},
      {"end of the text", "SELECT", 6, 106},
      {"past the end", "SELECT", 7, std::nullopt},
      {"inside a character", "SELECT '\xC3\xA9'", 9, std::nullopt},
      {"only a comment: anchor 0", "-- only", 3, 103},
      {"no-break space is white space", "\xC2\xA0SELECT x", 9, 107},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_position_in_statement(c.statement, 100, c.byte), c.expected) << c.name;
  }
}

TEST(RunFeedbackPosition, LinePositionPointsAtTheFirstNonBlank) {
  struct Case {
    const char* name;
    std::string statement;
    std::uint32_t line;
    std::optional<std::uint64_t> offset;  // nullopt: no detail at all
  };
  const std::vector<Case> cases = {
      {"second line after three blanks", "SELECT a,\n   b FROM t", 2, 113},
      {"first line", "SELECT 1", 1, 100},
      {"line zero", "SELECT 1", 0, std::nullopt},
      {"line past the end", "SELECT 1,\n2", 5, std::nullopt},
      {"a blank last line is not skipped", "SELECT 1\n   ", 2, 109},
  };
  for (const Case& c : cases) {
    const auto detail = sql_statement_line_position(c.statement, 100, c.line);
    if (!c.offset) {
      EXPECT_FALSE(detail) << c.name;
      continue;
    }
    ASSERT_TRUE(detail) << c.name;
    EXPECT_EQ(detail->offset, c.offset) << c.name;
    EXPECT_FALSE(detail->position) << c.name;
    EXPECT_FALSE(detail->code) << c.name;
  }
}

TEST(RunFeedbackPosition, ErrorFeedbackCarriesOffsetAndCharacterPosition) {
  EXPECT_FALSE(statement_error_feedback(std::nullopt, "SELECT", 0));

  const std::string with_emoji = "SELECT '\xF0\x9F\x98\x80', bogus";
  auto feedback = statement_error_feedback(ServerErrorAt{"column \"bogus\" does not exist", 15}, with_emoji, 40);
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->message, "column \"bogus\" does not exist");
  EXPECT_EQ(feedback->error.offset, 40u + 8 + 2 + 3);  // the emoji adds 2 units
  EXPECT_EQ(feedback->error.position, 13u);             // and 1 character

  for (const std::int32_t unusable : {-1, 100, 9}) {
    auto plain = statement_error_feedback(ServerErrorAt{"m", unusable}, with_emoji, 40);
    ASSERT_TRUE(plain) << unusable;
    EXPECT_EQ(plain->message, "m");
    EXPECT_EQ(plain->error, sql_run::SqlStatementError{}) << unusable;
  }
}

TEST(RunFeedbackPosition, ServerMessageJoinsDetailAndHint) {
  EXPECT_EQ(format_server_message("ERROR", "bad", std::nullopt, std::nullopt), "ERROR: bad");
  EXPECT_EQ(format_server_message("WARNING", "w", std::string("d"), std::nullopt), "WARNING: w\nDETAIL: d");
  EXPECT_EQ(format_server_message("NOTICE", "n", std::nullopt, std::string("h")), "NOTICE: n\nHINT: h");
  EXPECT_EQ(format_server_message("ERROR", "e", std::string("d"), std::string("h")), "ERROR: e\nDETAIL: d\nHINT: h");
}

TEST(RunFeedbackNotices, TheHundredAndFirstIsCountedNotKept) {
  NoticeBuffer buffer;
  for (int i = 0; i < 103; ++i) push_run_notice(buffer, "notice " + std::to_string(i));
  const std::vector<std::string> taken = take_buffered_items(buffer);
  ASSERT_EQ(taken.size(), 101u);
  EXPECT_EQ(taken[99], "notice 99");
  EXPECT_EQ(taken[100], "\xE2\x80\xA6" "and 3 more not shown.");
  // Taking empties the buffer and its count.
  EXPECT_TRUE(take_buffered_items(buffer).empty());
}

TEST(RunFeedbackNotices, LongNoticesAreCutOnACharacterBoundary) {
  NoticeBuffer buffer;
  push_run_notice(buffer, std::string(5000, 'a'));
  // Byte 4096 falls inside the three-byte euro sign that starts at byte 4095.
  push_run_notice(buffer, std::string(4095, 'b') + "\xE2\x82\xAC" + "tail");
  push_run_notice(buffer, std::string(4096, 'c'));
  const std::vector<std::string> taken = take_buffered_items(buffer);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0], std::string(4096, 'a') + "\xE2\x80\xA6");
  EXPECT_EQ(taken[1], std::string(4095, 'b') + "\xE2\x80\xA6");
  EXPECT_EQ(taken[2], std::string(4096, 'c'));
}

TEST(RunFeedbackNotices, ClearDropsNoticesAndCount) {
  NoticeBuffer buffer;
  for (int i = 0; i < 150; ++i) push_run_notice(buffer, "n");
  clear_buffered_items(buffer);
  push_run_notice(buffer, "fresh");
  EXPECT_EQ(take_buffered_items(buffer), std::vector<std::string>{"fresh"});
}

TEST(RunFeedbackNotices, ConcurrentPushesKeepTheLimit) {
  NoticeBuffer buffer;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&buffer] {
      for (int i = 0; i < 100; ++i) push_run_notice(buffer, "x");
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> taken = take_buffered_items(buffer);
  ASSERT_EQ(taken.size(), 101u);
  EXPECT_EQ(taken.back(), "\xE2\x80\xA6" "and 300 more not shown.");
}

}  // namespace
}  // namespace ondrel::sql_run_feedback
