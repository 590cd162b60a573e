#pragma once
// What every engine's splitter hands back: the statements of an editor text with their place in it
// and the verdict on what running them may do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel::sql_text {

// Ordered: a batch that runs as one unit takes the highest of its statements.
enum class StatementSafety : std::uint8_t { ReadOnly = 0, Mutation = 1, HighRisk = 2 };

// "readOnly", "mutation", "highRisk": the names the page reads.
std::string_view statement_safety_name(StatementSafety safety) noexcept;

struct StatementVerdict {
  StatementSafety safety = StatementSafety::HighRisk;
  std::string reason;

  friend bool operator==(const StatementVerdict&, const StatementVerdict&) = default;
};

// One upper-cased word of a statement and the parenthesis depth it stood at (0 = outside all).
struct StatementWord {
  std::string text;
  std::uint32_t depth = 0;
};

// One statement as a splitter cut it. The caller gives it its statement id and its parameters.
struct SplitStatement {
  std::string sql;                 // the text the statement runs with
  std::size_t sql_byte_start = 0;  // where `sql` begins in the split text, in bytes
  // UTF-16 code units of the split text, as the page counts: where the statement's first
  // meaningful character stands, and where the statement ends.
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  StatementSafety safety = StatementSafety::HighRisk;
  std::string reason;
};

enum class SqlStatementClass : std::uint8_t { Ddl = 0, Dml = 1, Other = 2 };

// "ddl", "dml", "other".
std::string_view statement_class_name(SqlStatementClass statement_class) noexcept;

enum class SqlExecutionScope : std::uint8_t { Selection = 0, CurrentStatement = 1, Script = 2 };

}  // namespace ondrel::sql_text
