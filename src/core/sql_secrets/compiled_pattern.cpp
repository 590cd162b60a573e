#include "core/sql_secrets/compiled_pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace ondrel::sql_secrets {
namespace {

pcre2_code* native(void* code) { return static_cast<pcre2_code*>(code); }

struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

// Code is never defined: the pointer is a pcre2_code under an opaque name, so the header stays
// free of pcre2.h.
void CompiledPattern::CodeFree::operator()(Code* code) const noexcept { pcre2_code_free(native(code)); }

CompiledPattern::CompiledPattern(const char* source, const char* name) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY, &error,
                                   &offset, nullptr);
  if (code == nullptr) {
    std::fprintf(stderr, "%s\n", name);
    std::abort();
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // optional speed-up; the interpreter is the fallback
  code_.reset(static_cast<Code*>(static_cast<void*>(code)));
}

CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::matches(std::string_view subject) const {
  pcre2_code* code = native(code_.get());
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data.get(),
                             nullptr);
  return rc >= 0;
}

std::optional<std::string> CompiledPattern::replace_all(std::string_view subject, const char* replacement) const {
  pcre2_code* code = native(code_.get());
  const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  std::string out(subject.size() + 64, '\0');
  // The first attempt may report the length it needs; the second then fits.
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
