#pragma once
// Sets (or only remembers) an environment variable for one test and puts the old value back, or
// removes the variable, when the test ends.

#include <cstdlib>
#include <optional>
#include <string>

namespace ondrel::testing {

class ScopedEnv {
 public:
  // Remembers the variable; the test may change it freely.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name) { ::setenv(name, value.c_str(), 1); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace ondrel::testing
