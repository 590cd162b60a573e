#pragma once
// One PCRE2 pattern with the semantics every fixed pattern of this folder relies on: Perl syntax,
// Unicode "\w", "\d", "\s" and "\b", inline flags, "$" only at the very end, replacements with
// "$1" / "${1}" where a group that did not take part inserts nothing. Malformed UTF-8 in a subject
// is matched around, never rejected. A subject too large for the JIT's stack is matched again by the
// interpreter; when that too gives up, the caller is told, so it can fail closed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sql_secrets {

class CompiledPattern {
 public:
  // A pattern that does not compile is a build fault: the process stops with `name` on stderr.
  CompiledPattern(const char* source, const char* name);
  CompiledPattern(CompiledPattern&&) noexcept = default;
  CompiledPattern& operator=(CompiledPattern&&) noexcept = default;
  ~CompiledPattern();

  // nullopt when the engine gave up on the subject (a resource limit), not when nothing matched.
  std::optional<bool> matches(std::string_view subject) const;

  enum class Outcome { no_match, replaced, failed };
  struct Replacement {
    Outcome outcome = Outcome::no_match;
    std::string text;  // set when replaced
  };

  // Every match replaced, left to right without overlap.
  Replacement replace_all(std::string_view subject, const char* replacement) const;

 private:
  struct Code;
  struct CodeFree {
    void operator()(Code* code) const noexcept;
  };
  std::unique_ptr<Code, CodeFree> code_;
};

}  // namespace ondrel::sql_secrets
