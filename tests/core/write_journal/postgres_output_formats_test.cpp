// The session output checks of the write journal, the idle-disconnect message and the inspector's
// error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connections/idle_disconnect_message.hpp"
#include "core/write_journal/postgres_output_formats.hpp"

namespace ondrel::write_journal {
namespace {

TEST(PostgresOutputFormats, DateFormatRisk) {
  struct Case {
    const char* name;
    std::vector<std::string> types;
    const char* date_style;
    bool flag;
    bool risky;
  };
  const std::vector<Case> cases = {
      {"ISO whatever the columns", {"timestamptz"}, "ISO, MDY", true, false},
      {"iso in lower case", {"timestamptz"}, "iso, dmy", false, false},
      {"array of timestamp(3) with time zone", {"text", "timestamp(3) with time zone[]"}, "SQL, DMY", false, true},
      {"only timestamps without time zone", {"timestamp without time zone", "date"}, "Postgres, MDY", false, false},
      {"flag set", {}, "German", true, true},
      {"range of timestamptz", {"tstzrange"}, "SQL", false, true},
      {"short style IS", {"timestamptz"}, "IS", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_format_risk(c.types, c.date_style, c.flag).has_value(), c.risky) << c.name;
  }
  EXPECT_EQ(date_format_risk({"timestamptz"}, "SQL", false), std::optional<std::string>("Date format"));
}

TEST(PostgresOutputFormats, ExtraFloatDigits) {
  struct Case {
    std::int64_t version;
    const char* text;
    bool too_low;
  };
  const std::vector<Case> cases = {
      {110000, " 2 ", true}, {110000, "3", false}, {150000, "1", false}, {150000, "0", true},
      {150000, "", true},    {150000, "abc", true}, {150000, "+2", false}, {150000, "+-2", true},
      {150000, "99999999999", true},
  };
  for (const Case& c : cases) EXPECT_EQ(extra_float_digits_too_low(c.version, c.text), c.too_low) << c.text;
}

TEST(IdleDisconnectMessage, MinutesAndHours) {
  struct Case {
    std::uint64_t seconds;
    const char* duration;
  };
  const std::vector<Case> cases = {{60, "1 minute"},    {119, "1 minute"},   {3600, "1 hour"},   {3659, "1 hour"},
                                   {3660, "61 minutes"}, {7200, "2 hours"},  {5400, "90 minutes"}, {59, "0 minutes"}};
  for (const Case& c : cases) {
    EXPECT_EQ(connections::idle_disconnect_message(c.seconds),
              std::string("Disconnected after ") + c.duration + " without activity.");
  }
}

}  // namespace
}  // namespace ondrel::write_journal
