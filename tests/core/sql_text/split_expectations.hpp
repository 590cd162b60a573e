#pragma once
// Shared shapes for the splitter tables: what one statement of a split is expected to be.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text::testing {

struct Piece {
  std::string sql;
  std::uint64_t start;
  std::uint64_t end;
};

struct SplitCase {
  const char* text;
  std::vector<Piece> pieces;
};

struct VerdictCase {
  std::string sql;
  StatementSafety safety;
  std::string reason;
};

inline std::string describe(const std::vector<SplitStatement>& statements) {
  std::ostringstream out;
  for (const SplitStatement& s : statements) out << "[" << s.start_offset << "," << s.end_offset << ") <" << s.sql << ">\n";
  return out.str();
}

// The statements' texts and offsets are exactly `expected`, in order.
inline void expect_pieces(const Expected<std::vector<SplitStatement>, AppError>& split, const std::vector<Piece>& expected,
                          std::string_view input) {
  ASSERT_TRUE(split.has_value()) << input << " -> " << split.error().message();
  ASSERT_EQ(split->size(), expected.size()) << input << "\n" << describe(*split);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*split)[i].sql, expected[i].sql) << input << " statement " << i;
    EXPECT_EQ((*split)[i].start_offset, expected[i].start) << input << " statement " << i;
    EXPECT_EQ((*split)[i].end_offset, expected[i].end) << input << " statement " << i;
  }
}

// Each text splits into exactly one statement with the expected verdict.
template <class Split>
void expect_single_verdicts(const std::vector<VerdictCase>& cases, Split split) {
  for (const VerdictCase& c : cases) {
    const Expected<std::vector<SplitStatement>, AppError> statements = split(c.sql);
    ASSERT_TRUE(statements.has_value()) << c.sql << " -> " << statements.error().message();
    ASSERT_EQ(statements->size(), 1u) << c.sql << "\n" << describe(*statements);
    EXPECT_EQ((*statements)[0].safety, c.safety) << c.sql;
    EXPECT_EQ((*statements)[0].reason, c.reason) << c.sql;
  }
}

inline void expect_failure(const Expected<std::vector<SplitStatement>, AppError>& split, ErrorCode code,
                           std::string_view message, std::string_view input) {
  ASSERT_FALSE(split.has_value()) << input << "\n" << describe(*split);
  EXPECT_EQ(split.error().code(), code) << input;
  EXPECT_EQ(split.error().message(), message) << input;
}

// Upper-cased words at depth 0, from a text of blank-separated words.
inline std::vector<StatementWord> words(std::string_view text) {
  std::vector<StatementWord> out;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) out.push_back(StatementWord{word, 0});
  return out;
}

inline constexpr std::string_view kChooseComplete = "Choose a complete SQL statement or script to run.";

}  // namespace ondrel::sql_text::testing
