#include "self_test/self_test.hpp"

#include <array>
#include <string>

#include "contracts/build_info.hpp"

namespace ondrel::self_test {

std::span<const SelfTestCheck> self_test_checks() {
  static constexpr std::array<SelfTestCheck, 4> checks{{
      {"sqlcipher", check_sqlcipher},
      {"pg_query", check_pg_query},
      {"openssl", check_tls_library},
      {"system-tls", check_system_tls},
  }};
  return checks;
}

int run_checks(std::span<const SelfTestCheck> checks, std::FILE* out, std::FILE* err) {
  for (const auto& check : checks) {
    if (auto outcome = check.run(); !outcome) {
      const std::string line =
          "ondrel self-test failed at " + std::string(check.label) + ": " + outcome.error() + "\n";
      std::fputs(line.c_str(), err);
      std::fflush(err);
      return 1;
    }
  }
  const std::string line = "ondrel self-test ok " + std::string(app_version) + " " + std::string(target_arch) + "\n";
  std::fputs(line.c_str(), out);
  std::fflush(out);
  return 0;
}

int run_self_test() { return run_checks(self_test_checks(), stdout, stderr); }

}  // namespace ondrel::self_test
