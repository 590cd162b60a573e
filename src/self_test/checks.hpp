#pragma once
// The four checks of the build self-test, and the decisions each makes on what it observed (kept
// apart so that every failure text can be tested without a broken build).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "platform/system_tls.hpp"
#include "self_test/sqlite_probe.hpp"

namespace ondrel::self_test {

using CheckOutcome = Expected<void, std::string>;

// The SQLite engine is SQLCipher, accepts a key, and stores and reads data.
CheckOutcome check_sqlcipher();
// The PostgreSQL parser is present and parses parameterised SQL.
CheckOutcome check_pg_query();
// The TLS library has a provider with a working secure random source and builds a client configuration.
CheckOutcome check_tls_library();
// The system TLS connector can be set up.
CheckOutcome check_system_tls();

// The answer to "PRAGMA cipher_version": plain SQLite has no such pragma and answers no row.
CheckOutcome verify_cipher_version(const Expected<std::string, SqliteError>& queried);
// The value read back from the probe table must be exactly "ok".
CheckOutcome verify_probe_value(std::string_view value);
// Parses `sql` and expects exactly one statement.
CheckOutcome check_parses_to_one_statement(std::string_view sql);
CheckOutcome verify_statement_count(std::size_t count);
// The secure random source must report success and must not answer all zeroes.
CheckOutcome verify_random_bytes(bool source_succeeded, std::span<const unsigned char> bytes);
// check_system_tls with explicit connector options.
CheckOutcome check_system_tls_with(const platform::SystemTlsOptions& options);

// `text` in double quotes with backslash escapes for quotes, backslashes and control characters.
std::string quote_for_display(std::string_view text);

}  // namespace ondrel::self_test
