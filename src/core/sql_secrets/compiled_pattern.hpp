#pragma once
// One PCRE2 pattern with the semantics every fixed pattern of this folder relies on: Perl syntax,
// Unicode "\w", "\d", "\s" and "\b", inline flags, "$" only at the very end, replacements with
// "$1" / "${1}" where a group that did not take part inserts nothing. Malformed UTF-8 in a subject
// is matched around, never rejected.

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

  bool matches(std::string_view subject) const;

  // Every match replaced, left to right without overlap; nullopt when nothing matched.
  std::optional<std::string> replace_all(std::string_view subject, const char* replacement) const;

 private:
  struct Code;
  struct CodeFree {
    void operator()(Code* code) const noexcept;
  };
  std::unique_ptr<Code, CodeFree> code_;
};

}  // namespace ondrel::sql_secrets
