#include "self_test/checks.hpp"

#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <pg_query.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/openssl_error.hpp"

namespace ondrel::self_test {
namespace {

// The key only proves that the engine accepts one: the database lives in memory and is discarded.
constexpr const char* probe_key_pragma = "PRAGMA key = 'lumo-check-vault';";

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string quote_for_display(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\0': quoted += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[12];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

CheckOutcome verify_cipher_version(const Expected<std::string, SqliteError>& queried) {
  if (!queried) return Unexpected("not SQLCipher: " + sqlite_error_text(queried.error()));
  if (trim(*queried).empty()) return Unexpected(std::string("PRAGMA cipher_version is empty"));
  return {};
}

CheckOutcome verify_probe_value(std::string_view value) {
  if (value != "ok") return Unexpected("read back " + quote_for_display(value));
  return {};
}

CheckOutcome check_sqlcipher() {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int opened = sqlite3_open_v2(":memory:", &db, flags, nullptr);
  // sqlite3_open_v2 hands back a handle even on failure; it is closed on every path.
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{db};
  if (opened != SQLITE_OK) {
    return Unexpected(sqlite_error_text(db ? last_sqlite_error(db) : SqliteError{opened, ""}));
  }
  if (auto keyed = execute_batch(db, probe_key_pragma); !keyed) {
    return Unexpected(sqlite_error_text(keyed.error()));
  }
  if (auto version = verify_cipher_version(query_single_text(db, "PRAGMA cipher_version")); !version) {
    return version;
  }
  if (auto created = execute_batch(db, "CREATE TABLE probe (value TEXT NOT NULL); INSERT INTO probe VALUES ('ok');");
      !created) {
    return Unexpected(sqlite_error_text(created.error()));
  }
  auto value = query_single_text(db, "SELECT value FROM probe");
  if (!value) return Unexpected(sqlite_error_text(value.error()));
  return verify_probe_value(*value);
}

CheckOutcome verify_statement_count(std::size_t count) {
  if (count != 1) return Unexpected("parsed " + std::to_string(count) + " statements, expected 1");
  return {};
}

CheckOutcome check_parses_to_one_statement(std::string_view sql) {
  const std::string text(sql);
  PgQueryParseResult result = pg_query_parse(text.c_str());
  struct Releaser {
    PgQueryParseResult& result;
    ~Releaser() { pg_query_free_parse_result(result); }
  } releaser{result};
  if (result.error != nullptr) {
    return Unexpected(std::string(result.error->message != nullptr ? result.error->message : "parse error"));
  }
  const auto tree = nlohmann::json::parse(result.parse_tree != nullptr ? result.parse_tree : "", nullptr, false);
  std::size_t count = 0;
  if (tree.is_object() && tree.contains("stmts") && tree["stmts"].is_array()) count = tree["stmts"].size();
  return verify_statement_count(count);
}

CheckOutcome check_pg_query() { return check_parses_to_one_statement("SELECT id FROM orders WHERE status = $1"); }

CheckOutcome verify_random_bytes(bool source_succeeded, std::span<const unsigned char> bytes) {
  if (!source_succeeded) return Unexpected(std::string("secure random failed"));
  if (std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; })) {
    return Unexpected(std::string("secure random returned zeroes"));
  }
  return {};
}

CheckOutcome check_tls_library() {
  ERR_clear_error();
  OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
  if (library == nullptr) return Unexpected(platform::take_openssl_error("the TLS library context could not be created"));
  OSSL_PROVIDER* provider = OSSL_PROVIDER_load(library, "default");
  SSL_CTX* config = nullptr;
  auto release = [&] {
    SSL_CTX_free(config);
    if (provider != nullptr) OSSL_PROVIDER_unload(provider);
    OSSL_LIB_CTX_free(library);
  };
  if (provider == nullptr) {
    auto error = platform::take_openssl_error("the default cryptographic provider could not be loaded");
    release();
    return Unexpected(std::move(error));
  }

  std::array<unsigned char, 32> random{};
  const bool random_ok = RAND_bytes_ex(library, random.data(), random.size(), 0) == 1;
  if (auto verdict = verify_random_bytes(random_ok, random); !verdict) {
    release();
    return verdict;
  }

  config = SSL_CTX_new_ex(library, nullptr, TLS_client_method());
  if (config == nullptr || SSL_CTX_set_min_proto_version(config, 0) != 1 ||
      SSL_CTX_set_max_proto_version(config, 0) != 1) {
    auto error = platform::take_openssl_error("the TLS client configuration could not be built");
    release();
    return Unexpected(std::move(error));
  }
  // An empty set of trusted roots and no client certificate.
  X509_STORE* empty_roots = X509_STORE_new();
  if (empty_roots == nullptr) {
    auto error = platform::take_openssl_error("the trusted root set could not be created");
    release();
    return Unexpected(std::move(error));
  }
  SSL_CTX_set_cert_store(config, empty_roots);
  release();
  return {};
}

CheckOutcome check_system_tls_with(const platform::SystemTlsOptions& options) {
  auto connector = platform::make_system_tls_connector(options);
  if (!connector) return Unexpected(connector.error());
  return {};
}

CheckOutcome check_system_tls() { return check_system_tls_with({}); }

}  // namespace ondrel::self_test
