#include "core/sql_secrets/crash_report_scrubbing.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/utf8.hpp"
#include "core/sql_secrets/compiled_pattern.hpp"

namespace ondrel::sql_secrets {
namespace {

constexpr std::size_t kMaxCharacters = 512;
constexpr const char* kCompileFailure = "crash report scrubber pattern";
constexpr const char* kUnscrubbable = "[redacted]";

struct Scrubber {
  const char* pattern;
  const char* replacement;
};

// Applied in this order, each over the result of the one before: addresses and credentials
// first, so that the quoted-value and name scrubbers never see half of a secret.
constexpr std::array<Scrubber, 16> kScrubbers = {{
    {R"re((?i)\b(postgres(?:ql)?|mysql|mariadb|sqlite|sqlserver|mssql|duckdb|mongodb(?:\+srv)?|redis|jdbc:[a-z]+)://\S+)re",
     "$1://[redacted]"},
    {R"re((?i)\b([a-z][a-z0-9+.-]*)://[^\s/@:]+:[^\s/@]+@\S+)re", "$1://[redacted]"},
    {R"re((?i)\bbearer\s+\S+)re", "Bearer [redacted]"},
    {R"re(\beyJ[\w-]+\.[\w-]+\.[\w-]*)re", "[jwt]"},
    {R"re((?i)\b(password|passwd|pwd|secret|token|api[_-]?key|authorization)(\s*[=:]\s*)\S+)re", "$1$2[redacted]"},
    {R"re('(?:[^'\\]|\\.|'')*')re", "'…'"},
    {R"re("(?:[^"\\]|\\.)*")re", "\"…\""},
    {R"re(`[^`]*`)re", "`…`"},
    {R"re(=\([^)]*\))re", "=(…)"},
    {R"re((?i)\b(no such (?:table|column|function|index|view|trigger|module|savepoint|collation sequence)|duplicate column name|ambiguous column name|(?:unique|not null|check|primary key) constraint failed): [\w.\[\]]*\w(?:, ?[\w.\[\]]*\w)*)re",
     "$1: […]"},
    {R"re((?i)\b(permission denied for|must be owner of|cannot (?:drop|alter|truncate|delete from|insert into|update)) (table|relation|schema|sequence|view|materialized view|function|procedure|routine|aggregate|type|domain|database|column|index|trigger|extension|foreign table|language|tablespace|role) [\w.]*\w(?:\([^)]*\))?)re",
     "$1 $2 […]"},
    {R"re((?i)\b(column|function|aggregate|procedure|routine|type|domain|table|relation|index|view|sequence|schema|trigger|constraint|savepoint) [\w.]*\w(?:\([^)]*\))? (does not exist|already exists|of relation|has no column named|may not be|cannot be|is not))re",
     "$1 […] $2"},
    {R"re((?i)\b(has no column named) [\w.]*\w)re", "$1 […]"},
    {R"re([\w.+-]+@[\w-]+(?:\.[\w-]+)+)re", "[email]"},
    {R"re(\b\d{1,3}(?:\.\d{1,3}){3}\b)re", "[ip]"},
    {R"re((?i)([a-z]:[\\/]+users[\\/]+|/users/|/home/)[^\\/\s]+)re", "$1[user]"},
}};

struct CompiledScrubbers {
  std::array<std::optional<CompiledPattern>, kScrubbers.size()> patterns;

  CompiledScrubbers() {
    for (std::size_t i = 0; i < kScrubbers.size(); ++i) patterns[i].emplace(kScrubbers[i].pattern, kCompileFailure);
  }
};

const CompiledScrubbers& compiled_scrubbers() {
  static const CompiledScrubbers scrubbers;
  return scrubbers;
}

}  // namespace

std::string scrub_crash_report_text(std::string_view text) {
  const CompiledScrubbers& scrubbers = compiled_scrubbers();
  std::string result(text);
  for (std::size_t i = 0; i < kScrubbers.size(); ++i) {
    CompiledPattern::Replacement replaced = scrubbers.patterns[i]->replace_all(result, kScrubbers[i].replacement);
    // A text the engine cannot scrub does not leave the machine at all.
    if (replaced.outcome == CompiledPattern::Outcome::failed) return kUnscrubbable;
    if (replaced.outcome == CompiledPattern::Outcome::replaced) result = std::move(replaced.text);
  }
  if (utf8::count_scalars(result) > kMaxCharacters) {
    result.resize(utf8::first_scalars(result, kMaxCharacters).size());
    result += "…";
  }
  return result;
}

}  // namespace ondrel::sql_secrets
