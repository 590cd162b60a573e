#include "core/sql_secrets/secret_patterns.hpp"

#include "core/sql_secrets/compiled_pattern.hpp"

#include <utility>

namespace ondrel::sql_secrets {
namespace {

constexpr std::string_view kRedacted = "<redacted>";

struct PatternSpec {
  const char* source;
  const char* replacement;  // null for a test-only pattern
  const char* name;
};

const PatternSpec kSpecs[] = {
    {R"re((?i)\b([a-z][a-z0-9+.\-]*://[^\s:/@'"]*):[^\s@'"/]*(@|$))re", "${1}:<redacted>${2}",
     "URL credentials pattern"},
    {R"re((?is)\b(password|passwd)([ \t\n\r\f\v]*=[ \t\n\r\f\v]*)(?:'(?:[^'\\]|\\.)*'?|(?:[^ \t\n\r\f\v\\]|\\.)+))re",
     "${1}${2}<redacted>", "conninfo password pattern"},
    {R"re((?i)\b(?:\w*_)?(?:password|identified)\b)re", nullptr, "password keyword pattern"},
    {R"re(^%(?:\d+\$)?-?\d*[sIL]$)re", nullptr, "format placeholder pattern"},
};

struct CompiledPatterns {
  CompiledPattern patterns[4] = {
      {kSpecs[0].source, kSpecs[0].name},
      {kSpecs[1].source, kSpecs[1].name},
      {kSpecs[2].source, kSpecs[2].name},
      {kSpecs[3].source, kSpecs[3].name},
  };
};

const CompiledPattern& compiled(SecretPattern pattern) {
  static const CompiledPatterns compiled_patterns;
  return compiled_patterns.patterns[static_cast<int>(pattern)];
}

}  // namespace

// A pattern the engine gives up on fails closed: the text counts as holding a password keyword and
// as no format placeholder, and a replacing pattern takes the whole text away.
bool pattern_matches(SecretPattern pattern, std::string_view subject) {
  return compiled(pattern).matches(subject).value_or(pattern != SecretPattern::FormatPlaceholder);
}

std::optional<std::string> pattern_replace_all(SecretPattern pattern, std::string_view subject) {
  const char* replacement = kSpecs[static_cast<int>(pattern)].replacement;
  if (replacement == nullptr) return std::nullopt;
  CompiledPattern::Replacement result = compiled(pattern).replace_all(subject, replacement);
  switch (result.outcome) {
    case CompiledPattern::Outcome::replaced:
      return std::move(result.text);
    case CompiledPattern::Outcome::failed:
      return std::string(kRedacted);
    case CompiledPattern::Outcome::no_match:
      break;
  }
  return std::nullopt;
}

}  // namespace ondrel::sql_secrets
