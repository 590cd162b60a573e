// Splits random text in every dialect and checks that the statements cover the input in order:
// each statement's sql is the input's own bytes at the place it claims, statements never overlap,
// their UTF-16 offsets match those bytes, and what lies between them is only white space,
// comments and separators. The scope, classification and placeholder functions run on every piece.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "core/sql_text/duckdb_split.hpp"
#include "core/sql_text/mysql_split.hpp"
#include "core/sql_text/parameter_detection.hpp"
#include "core/sql_text/placeholder_scanner.hpp"
#include "core/sql_text/postgres_split.hpp"
#include "core/sql_text/read_only_query.hpp"
#include "core/sql_text/run_scope.hpp"
#include "core/sql_text/sqlite_split.hpp"
#include "core/sql_text/statement_class.hpp"
#include "core/sql_text/tsql_split.hpp"
#include "core/sql_text/tsql_transaction_control.hpp"

using namespace ondrel::sql_text;

namespace {

enum class Splitter { Postgres, SqlServer, MySql, MySqlAnsi, Sqlite, DuckDb };

[[noreturn]] void fail(const char* what, Splitter splitter, std::string_view text) {
  std::fprintf(stderr, "%s (splitter %d) on %zu bytes: %.*s\n", what, static_cast<int>(splitter), text.size(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

std::uint64_t utf16_units(std::string_view text, std::size_t end) {
  std::uint64_t units = 0;
  for (std::size_t at = 0; at < end;) {
    const std::size_t length = ondrel::utf8::scalar_length_at(text, at);
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool ieq(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != word[i]) return false;
  }
  return true;
}

// True when `gap` holds nothing a statement could be made of: white space, comments of the dialect,
// semicolons, and for SQL Server GO lines.
bool gap_is_separator(std::string_view gap, Splitter splitter) {
  const bool nested = splitter == Splitter::Postgres || splitter == Splitter::SqlServer || splitter == Splitter::DuckDb;
  const bool mysql = splitter == Splitter::MySql || splitter == Splitter::MySqlAnsi;
  std::size_t i = 0;
  while (i < gap.size()) {
    const char c = gap[i];
    if (is_space(c) || c == ';') {
      ++i;
    } else if (ondrel::utf8::is_white_space(ondrel::utf8::scalar_at(gap, i))) {
      i += ondrel::utf8::scalar_length_at(gap, i);
    } else if (gap.substr(i).starts_with("--") || (mysql && c == '#')) {
      while (i < gap.size() && gap[i] != '\n' && !((mysql || splitter == Splitter::DuckDb) && gap[i] == '\r')) ++i;
    } else if (gap.substr(i).starts_with("/*")) {
      std::size_t level = 1;
      i += 2;
      while (i < gap.size() && level > 0) {
        if (gap.substr(i).starts_with("*/")) {
          --level;
          i += 2;
        } else if (nested && gap.substr(i).starts_with("/*")) {
          ++level;
          i += 2;
        } else {
          ++i;
        }
      }
    } else if (splitter == Splitter::SqlServer && ieq(gap, i, "GO")) {
      // A GO line: its count (written as one, perhaps with leading zeros) and blanks.
      i += 2;
      while (i < gap.size() && gap[i] != '\n' &&
             ((gap[i] >= '0' && gap[i] <= '9') || ondrel::utf8::is_white_space(ondrel::utf8::scalar_at(gap, i)))) {
        i += ondrel::utf8::scalar_length_at(gap, i);
      }
    } else {
      return false;
    }
  }
  return true;
}

void check_split(std::string_view text, Splitter splitter, const std::vector<SplitStatement>& statements) {
  if (statements.empty() && splitter != Splitter::DuckDb) fail("empty success", splitter, text);
  // A MySQL text may change its delimiter to anything: its gaps are only checked without DELIMITER.
  bool check_gaps = true;
  if (splitter == Splitter::MySql || splitter == Splitter::MySqlAnsi) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (ieq(text, i, "DELIMITER")) check_gaps = false;
    }
  }
  std::size_t previous_end = 0;
  for (const SplitStatement& s : statements) {
    if (s.sql_byte_start < previous_end || s.sql_byte_start > text.size() || s.sql.size() > text.size() - s.sql_byte_start) {
      fail("statement out of order or out of bounds", splitter, text);
    }
    if (text.substr(s.sql_byte_start, s.sql.size()) != s.sql) fail("sql is not the input's bytes", splitter, text);
    const std::size_t end = s.sql_byte_start + s.sql.size();
    if (s.end_offset != utf16_units(text, end)) fail("end offset", splitter, text);
    const std::uint64_t begin_units = utf16_units(text, s.sql_byte_start);
    if (s.start_offset < begin_units || s.start_offset > s.end_offset) fail("start offset", splitter, text);
    if (splitter != Splitter::Postgres && s.start_offset != begin_units) fail("start offset not at sql", splitter, text);
    if (s.sql.empty()) fail("empty statement", splitter, text);
    if (check_gaps && !gap_is_separator(text.substr(previous_end, s.sql_byte_start - previous_end), splitter)) {
      fail("statement text lost between statements", splitter, text);
    }
    previous_end = end;
    (void)classify_statement_class(s.sql);
    (void)is_read_only_query(s.sql, s.safety);
    if (s.reason.empty()) fail("verdict without reason", splitter, text);
  }
  if (check_gaps && !statements.empty() && !gap_is_separator(text.substr(previous_end), splitter)) {
    fail("statement text lost at the end", splitter, text);
  }
}

void check_parameters(std::string_view text, const std::vector<SplitStatement>& statements, SqlDialect dialect) {
  std::vector<std::string_view> sqls;
  for (const SplitStatement& s : statements) sqls.push_back(s.sql);
  const auto lists = detect_sql_parameters(sqls, text, dialect);
  if (lists.size() != sqls.size()) std::abort();
  std::vector<ParameterizedStatement> parameterized;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::size_t previous = 0;
    for (const DetectedParameter& p : lists[i]) {
      if (p.start < previous || p.end <= p.start || p.end > sqls[i].size() || p.name.empty()) std::abort();
      previous = p.end;
    }
    parameterized.push_back(ParameterizedStatement{sqls[i], !lists[i].empty()});
  }
  if (dialect == SqlDialect::SqlServer) (void)check_parameterized_transaction_control(parameterized);
}

void check_scope(std::string_view text, const std::vector<SplitStatement>& statements, std::uint64_t cursor) {
  const auto kept = select_statements_in_scope(text, statements, SqlExecutionScope::CurrentStatement, cursor);
  if (!kept || kept->size() > 1) std::abort();
  if (kept->size() == 1) {
    const SplitStatement& s = kept->front();
    if (s.start_offset > cursor && s.end_offset > cursor) std::abort();
  }
}

void check_scanner(std::string_view text, SqlDialect dialect) {
  std::size_t previous = 0;
  for (const ParameterToken& t : scan_parameter_tokens(text, dialect)) {
    if (t.start < previous || t.end <= t.start || t.end > text.size()) std::abort();
    previous = t.end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::uint64_t cursor = size == 0 ? 0 : data[0] % (utf16_units(text, size) + 2);
  const struct {
    Splitter splitter;
    SqlDialect dialect;
  } runs[] = {{Splitter::Postgres, SqlDialect::Postgres}, {Splitter::SqlServer, SqlDialect::SqlServer},
              {Splitter::MySql, SqlDialect::MySql},       {Splitter::MySqlAnsi, SqlDialect::MySql},
              {Splitter::Sqlite, SqlDialect::Sqlite},     {Splitter::DuckDb, SqlDialect::Postgres}};
  for (const auto& run : runs) {
    ondrel::Expected<std::vector<SplitStatement>, ondrel::AppError> split = [&] {
      switch (run.splitter) {
        case Splitter::Postgres: return split_postgres_statements(text);
        case Splitter::SqlServer: return split_sqlserver_batches(text);
        case Splitter::MySql: return split_mysql_statements(text, "");
        case Splitter::MySqlAnsi: return split_mysql_statements(text, "NO_BACKSLASH_ESCAPES,ANSI_QUOTES");
        case Splitter::Sqlite: return split_sqlite_statements(text);
        case Splitter::DuckDb: return collect_duckdb_statements(text);
      }
      std::abort();
    }();
    if (!split) {
      if (split.error().message().empty()) fail("error without message", run.splitter, text);
      continue;
    }
    check_split(text, run.splitter, *split);
    check_parameters(text, *split, run.dialect);
    check_scope(text, *split, cursor);
  }
  for (const SqlDialect dialect : {SqlDialect::Postgres, SqlDialect::MySql, SqlDialect::Sqlite, SqlDialect::SqlServer}) {
    check_scanner(text, dialect);
  }
  return 0;
}
