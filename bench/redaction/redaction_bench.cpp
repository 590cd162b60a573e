// Redaction throughput on a 2 MiB migration-like script: once with no secrets (the common case,
// answered without a copy) and once with a password statement, a conninfo and a URL every few
// statements.

#include <chrono>
#include <cstdio>
#include <string>

#include "core/sql_secrets/sql_redaction.hpp"

namespace {

using ondrel::sql_secrets::redact_sql_secrets;
using ondrel::sql_secrets::SqlDialect;

constexpr std::size_t kScriptBytes = 2 * 1024 * 1024;

std::string build_script(bool with_secrets) {
  const std::string plain =
      "INSERT INTO orders (id, customer, note, created_at) VALUES (42, 'Alice O''Hara', 'ships on $day', "
      "'2026-01-01'); -- routine load\n"
      "UPDATE orders SET status = 'shipped' WHERE id IN (SELECT id FROM pending /* batch */ WHERE n > 3);\n";
  const std::string secret =
      "ALTER ROLE app PASSWORD 'hunter2';\n"
      "SELECT dblink_connect('host=db user=app password=hunter2 dbname=x');\n"
      "SELECT 'postgres://app:hunter2@db/x';\n";
  std::string script;
  script.reserve(kScriptBytes + 512);
  std::size_t n = 0;
  while (script.size() < kScriptBytes) {
    script += (with_secrets && n % 4 == 3) ? secret : plain;
    ++n;
  }
  script.resize(kScriptBytes);
  return script;
}

void measure(const char* label, const std::string& script) {
  constexpr int kRounds = 10;
  std::size_t changed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    changed += redact_sql_secrets(script, SqlDialect::Postgres).changed() ? 1 : 0;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const double megabytes = static_cast<double>(script.size()) * kRounds / 1e6;
  std::printf("%-16s %8.1f MB/s  (%d rounds of %zu bytes, changed %zu)\n", label, megabytes / seconds.count(),
              kRounds, script.size(), changed);
}

}  // namespace

int main() {
  measure("without secrets", build_script(false));
  measure("with secrets", build_script(true));
  return 0;
}
