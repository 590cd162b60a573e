#include "core/sql_secrets/secret_patterns.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ondrel::sql_secrets {
namespace {

struct PatternSpec {
  const char* source;
  const char* replacement;  // null for a test-only pattern
  const char* name;
};

// Each pattern keeps its inline flags; the compile options give Unicode classes and an end-only "$".
const PatternSpec kSpecs[] = {
    {R"re((?i)\b([a-z][a-z0-9+.\-]*://[^\s:/@'"]*):[^\s@'"/]*(@|$))re", "${1}:<redacted>${2}",
     "URL credentials pattern"},
    {R"re((?is)\b(password|passwd)([ \t\n\r\f\v]*=[ \t\n\r\f\v]*)(?:'(?:[^'\\]|\\.)*'?|(?:[^ \t\n\r\f\v\\]|\\.)+))re",
     "${1}${2}<redacted>", "conninfo password pattern"},
    {R"re((?i)\b(?:\w*_)?(?:password|identified)\b)re", nullptr, "password keyword pattern"},
    {R"re(^%(?:\d+\$)?-?\d*[sIL]$)re", nullptr, "format placeholder pattern"},
};

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

struct CompiledPatterns {
  std::unique_ptr<pcre2_code, CodeFree> codes[4];

  CompiledPatterns() {
    for (int i = 0; i < 4; ++i) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kSpecs[i].source), PCRE2_ZERO_TERMINATED,
                                       PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY,
                                       &error, &offset, nullptr);
      if (code == nullptr) {
        std::fprintf(stderr, "%s\n", kSpecs[i].name);
        std::abort();
      }
      pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // optional speed-up; the interpreter is the fallback
      codes[i].reset(code);
    }
  }
};

const CompiledPatterns& compiled() {
  static const CompiledPatterns patterns;
  return patterns;
}

pcre2_code* code_of(SecretPattern pattern) { return compiled().codes[static_cast<int>(pattern)].get(); }

}  // namespace

bool pattern_matches(SecretPattern pattern, std::string_view subject) {
  pcre2_code* code = code_of(pattern);
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data.get(),
                             nullptr);
  return rc >= 0;
}

std::optional<std::string> pattern_replace_all(SecretPattern pattern, std::string_view subject) {
  pcre2_code* code = code_of(pattern);
  const char* replacement = kSpecs[static_cast<int>(pattern)].replacement;
  if (replacement == nullptr) return std::nullopt;
  const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  std::string out(subject.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE out_length = out.size();
    const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options,
                                    nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement), PCRE2_ZERO_TERMINATED,
                                    reinterpret_cast<PCRE2_UCHAR*>(out.data()), &out_length);
    if (rc == PCRE2_ERROR_NOMEMORY) {
      out.assign(out_length, '\0');
      continue;
    }
    if (rc <= 0) return std::nullopt;
    out.resize(out_length);
    return out;
  }
  return std::nullopt;
}

}  // namespace ondrel::sql_secrets
