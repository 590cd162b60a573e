// The redactor never crashes on any text, returns unchanged text without a copy, and never lets a
// planted secret through in the statement forms it covers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/sql_secrets/sql_redaction.hpp"

using ondrel::sql_secrets::redact_sql_secrets;
using ondrel::sql_secrets::SqlDialect;

namespace {

constexpr SqlDialect kDialects[] = {SqlDialect::Postgres, SqlDialect::MySql, SqlDialect::Sqlite,
                                    SqlDialect::SqlServer};

void check(bool ok, const std::string& text) {
  if (!ok) {
    std::fprintf(stderr, "planted secret survived in: %s\n", text.c_str());
    std::abort();
  }
}

struct Form {
  const char* before;
  const char* after;
  int dialects;  // bit per dialect value
};

constexpr int kAll = 0xF;
constexpr int kPg = 1 << 0;
constexpr int kMy = 1 << 1;
constexpr int kLite = 1 << 2;
constexpr int kMs = 1 << 3;

const Form kForms[] = {
    {"ALTER ROLE r PASSWORD '", "'", kAll},
    {"ALTER ROLE r WITH PASSWORD = '", "'", kAll},
    {"CREATE LOGIN l WITH PASSWORD = N'", "'", kMs},
    {"CREATE USER u IDENTIFIED BY '", "'", kMy},
    {"ALTER USER u IDENTIFIED WITH p AS '", "'", kMy},
    {"SET PASSWORD FOR u = '", "'", kMy},
    {"SELECT dblink_connect('host=h password=", " dbname=d')", kAll},
    {"SELECT 'postgres://u:", "@h/db'", kAll},
    {"PRAGMA key = '", "'", kLite},
    {"PRAGMA rekey = \"", "\"", kLite},
    {"CREATE CREDENTIAL c WITH IDENTITY = 'i', SECRET = '", "'", kMs},
    {"SELECT format('ALTER ROLE %I PASSWORD %L', 'r', '", "')", kPg},
    {"SELECT 'ALTER ROLE r PASSWORD ' || quote_literal('", "')", kPg},
    {"DO $x$ BEGIN ALTER ROLE r PASSWORD '", "'; END $x$", kPg},
    {"EXECUTE 'ALTER ROLE r PASSWORD ''", "'''", kPg | kLite | kMs},
    {"-- password ", "\n", kAll},
    {"/* identified by ", " */", kAll},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  for (const SqlDialect dialect : kDialects) {
    for (const bool mask_all : {false, true}) {
      const auto result = redact_sql_secrets(raw, dialect, 0, mask_all);
      if (!result.changed() && result.text().data() != raw.data()) std::abort();
    }
  }

  // A secret of letters and digits taken from the input, and surrounding noise that cannot open a
  // string or a comment, so the planted statement is always seen as written.
  std::string secret = "Zq";
  std::string noise;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (i < 12) {
      secret.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[c % 36]);
    } else {
      noise.push_back("abcdefghijklmnopqrstuvwxyz0123456789 (),=.\n\t"[c % 44]);
    }
  }
  for (const Form& form : kForms) {
    for (const SqlDialect dialect : kDialects) {
      if ((form.dialects & (1 << static_cast<int>(dialect))) == 0) continue;
      const std::string text = noise + " ;\n" + form.before + secret + form.after + "; " + noise;
      const auto result = redact_sql_secrets(text, dialect);
      check(result.text().find(secret) == std::string_view::npos, text);
    }
  }
  return 0;
}
