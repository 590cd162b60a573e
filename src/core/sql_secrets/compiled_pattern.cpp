#include "core/sql_secrets/compiled_pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace ondrel::sql_secrets {
namespace {

// The interpreter's backtracking memory for one match: enough for quoted values of several
// hundred kilobytes, which the JIT's fixed stack cannot take.
constexpr uint32_t kInterpreterHeapLimitKib = 128 * 1024;

pcre2_code* native(void* code) { return static_cast<pcre2_code*>(code); }

struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

std::unique_ptr<pcre2_match_context, MatchContextFree> interpreter_context() {
  std::unique_ptr<pcre2_match_context, MatchContextFree> context(pcre2_match_context_create(nullptr));
  if (context) pcre2_set_heap_limit(context.get(), kInterpreterHeapLimitKib);
  return context;
}

int match_once(pcre2_code* code, std::string_view subject, uint32_t options, pcre2_match_context* context) {
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options, data.get(),
                     context);
}

// rc as pcre2_substitute returns it; `out` holds the result when rc > 0.
int substitute_once(pcre2_code* code, std::string_view subject, const char* replacement, uint32_t extra_options,
                    pcre2_match_context* context, std::string& out) {
  const uint32_t options =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | extra_options;
  out.assign(subject.size() + 64, '\0');
  // The first attempt may report the length it needs; the second then fits.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE out_length = out.size();
    const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options,
                                    nullptr, context, reinterpret_cast<PCRE2_SPTR>(replacement), PCRE2_ZERO_TERMINATED,
                                    reinterpret_cast<PCRE2_UCHAR*>(out.data()), &out_length);
    if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
      out.assign(out_length, '\0');
      continue;
    }
    if (rc > 0) out.resize(out_length);
    return rc;
  }
  return PCRE2_ERROR_NOMEMORY;
}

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

std::optional<bool> CompiledPattern::matches(std::string_view subject) const {
  pcre2_code* code = native(code_.get());
  int rc = match_once(code, subject, 0, nullptr);
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) rc = match_once(code, subject, PCRE2_NO_JIT, interpreter_context().get());
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  return std::nullopt;
}

CompiledPattern::Replacement CompiledPattern::replace_all(std::string_view subject, const char* replacement) const {
  pcre2_code* code = native(code_.get());
  Replacement result;
  int rc = substitute_once(code, subject, replacement, 0, nullptr, result.text);
  if (rc < 0) rc = substitute_once(code, subject, replacement, PCRE2_NO_JIT, interpreter_context().get(), result.text);
  if (rc > 0) {
    result.outcome = Outcome::replaced;
    return result;
  }
  result.text.clear();
  result.outcome = rc == 0 ? Outcome::no_match : Outcome::failed;
  return result;
}

}  // namespace ondrel::sql_secrets
