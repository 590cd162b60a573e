// Split-and-classify throughput on a 5 MB migration script per dialect (every splitter classifies
// each statement as it cuts it), and placeholder detection over the statements found.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql_text/duckdb_split.hpp"
#include "core/sql_text/mysql_split.hpp"
#include "core/sql_text/parameter_detection.hpp"
#include "core/sql_text/postgres_split.hpp"
#include "core/sql_text/sqlite_split.hpp"
#include "core/sql_text/tsql_split.hpp"

namespace {

using namespace ondrel::sql_text;

constexpr std::size_t kScriptBytes = 5'000'000;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Repeats `block` (with "{n}" numbered) until the script holds at least kScriptBytes, ending on a
// whole block so every statement is complete.
std::string build_script(std::string_view block) {
  std::string script;
  script.reserve(kScriptBytes + 4096);
  for (int n = 0; script.size() < kScriptBytes; ++n) script += replace_all(std::string(block), "{n}", std::to_string(n));
  return script;
}

const char* const kPostgresBlock =
    "-- step {n}: orders\n"
    "CREATE TABLE IF NOT EXISTS orders_{n} (id bigserial PRIMARY KEY, customer text NOT NULL, note text,\n"
    "  created_at timestamptz DEFAULT now(), CONSTRAINT c_{n} CHECK (customer <> ''));\n"
    "CREATE INDEX CONCURRENTLY IF NOT EXISTS orders_{n}_customer ON orders_{n} (customer);\n"
    "INSERT INTO orders_{n} (customer, note) VALUES ('Alice O''Hara', 'ships; later'), ('Bob', E'line\\nbreak;');\n"
    "UPDATE orders_{n} SET note = 'done' WHERE id IN (SELECT id FROM orders_{n} WHERE note IS NULL);\n"
    "ALTER TABLE orders_{n} ADD COLUMN total numeric(12, 2);\n"
    "DO $body$ BEGIN PERFORM pg_sleep(0); RAISE NOTICE 'step {n};'; END $body$;\n"
    "/* report; with a semicolon */ SELECT customer, count(*) FROM orders_{n} WHERE created_at > $1 GROUP BY 1;\n"
    "WITH moved AS (DELETE FROM orders_{n} WHERE note = 'x' RETURNING *) SELECT count(*) FROM moved;\n";

const char* const kSqlServerBlock =
    "-- step {n}\n"
    "CREATE TABLE dbo.orders_{n} (id int IDENTITY PRIMARY KEY, customer nvarchar(100) NOT NULL, note nvarchar(max));\n"
    "CREATE NONCLUSTERED INDEX ix_orders_{n} ON dbo.orders_{n} (customer) WITH (ONLINE = ON);\n"
    "INSERT INTO dbo.orders_{n} (customer, note) VALUES (N'Alice O''Hara', N'ships; later'), (N'Bob', NULL);\n"
    "UPDATE [dbo].[orders_{n}] SET note = 'done' WHERE id IN (SELECT id FROM dbo.orders_{n} WHERE note IS NULL);\n"
    "GO\n"
    "DECLARE @limit int = 10;\n"
    "SELECT TOP (@limit) customer, CASE WHEN note IS NULL THEN 'open' ELSE 'closed' END FROM dbo.orders_{n};\n"
    "GO\n"
    "CREATE OR ALTER PROCEDURE dbo.report_{n} AS\n"
    "BEGIN\n"
    "  SET NOCOUNT ON;\n"
    "  SELECT customer, COUNT(*) FROM dbo.orders_{n} GROUP BY customer;\n"
    "END\n"
    "GO\n";

const char* const kMySqlBlock =
    "-- step {n}\n"
    "CREATE TABLE IF NOT EXISTS orders_{n} (id bigint AUTO_INCREMENT PRIMARY KEY, customer varchar(100) NOT NULL,\n"
    "  note text, created_at datetime DEFAULT CURRENT_TIMESTAMP) ENGINE=InnoDB;\n"
    "CREATE INDEX orders_{n}_customer ON orders_{n} (customer);\n"
    "INSERT INTO orders_{n} (customer, note) VALUES ('Alice O\\'Hara', 'ships; later'), (\"Bob\", NULL);\n"
    "UPDATE `orders_{n}` SET note = 'done' WHERE id IN (SELECT id FROM (SELECT id FROM orders_{n}) AS s);\n"
    "# a hash comment; with a semicolon\n"
    "SELECT customer, COUNT(*) FROM orders_{n} WHERE created_at > ? GROUP BY customer LIMIT ?;\n"
    "DELIMITER $$\n"
    "CREATE PROCEDURE report_{n}() BEGIN SELECT COUNT(*) FROM orders_{n}; SELECT 1; END$$\n"
    "DELIMITER ;\n";

const char* const kSqliteBlock =
    "-- step {n}\n"
    "CREATE TABLE IF NOT EXISTS orders_{n} (id INTEGER PRIMARY KEY, customer TEXT NOT NULL, note TEXT,\n"
    "  created_at TEXT DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS orders_{n}_customer ON orders_{n} (customer);\n"
    "INSERT INTO orders_{n} (customer, note) VALUES ('Alice O''Hara', 'ships; later'), (\"Bob\", NULL);\n"
    "UPDATE [orders_{n}] SET note = 'done' WHERE id IN (SELECT id FROM orders_{n} WHERE note IS NULL);\n"
    "CREATE TRIGGER IF NOT EXISTS orders_{n}_audit AFTER DELETE ON orders_{n}\n"
    "BEGIN INSERT INTO audit (what) VALUES ('deleted; {n}'); UPDATE counters SET n = n + 1 WHERE k = 'o'; END;\n"
    "/* report */ SELECT customer, count(*) FROM orders_{n} WHERE created_at > ? GROUP BY 1;\n"
    "PRAGMA main.table_info(orders_{n});\n";

using Splitter = std::function<std::size_t(std::string_view)>;

template <class Split>
Splitter count_statements(Split split) {
  return [split](std::string_view text) -> std::size_t {
    auto statements = split(text);
    if (!statements) {
      std::fprintf(stderr, "split failed: %.*s\n", static_cast<int>(statements.error().message().size()),
                   statements.error().message().data());
      return 0;
    }
    return statements->size();
  };
}

void measure(const char* label, const std::string& script, const Splitter& split) {
  constexpr int kRounds = 3;
  std::size_t statements = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) statements = split(script);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const double megabytes = static_cast<double>(script.size()) * kRounds / 1e6;
  std::printf("%-34s %8.1f MB/s  (%d rounds of %zu bytes, %zu statements)\n", label, megabytes / seconds.count(),
              kRounds, script.size(), statements);
}

void measure_parameters(const char* label, const std::string& script, std::vector<SplitStatement> statements,
                        SqlDialect dialect) {
  std::vector<std::string_view> sqls;
  for (const SplitStatement& s : statements) sqls.push_back(s.sql);
  constexpr int kRounds = 3;
  std::size_t found = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    found = 0;
    for (const auto& list : detect_sql_parameters(sqls, script, dialect)) found += list.size();
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const double megabytes = static_cast<double>(script.size()) * kRounds / 1e6;
  std::printf("%-34s %8.1f MB/s  (%zu parameters)\n", label, megabytes / seconds.count(), found);
}

}  // namespace

int main() {
  const std::string postgres = build_script(kPostgresBlock);
  const std::string sqlserver = build_script(kSqlServerBlock);
  const std::string mysql = build_script(kMySqlBlock);
  const std::string sqlite = build_script(kSqliteBlock);

  measure("PostgreSQL split and classify", postgres, count_statements(split_postgres_statements));
  measure("SQL Server split and classify", sqlserver, count_statements(split_sqlserver_batches));
  measure("MySQL split and classify", mysql,
          count_statements([](std::string_view text) { return split_mysql_statements(text, ""); }));
  measure("SQLite split and classify", sqlite, count_statements(split_sqlite_statements));
  measure("DuckDB read and classify", postgres, count_statements(collect_duckdb_statements));

  measure_parameters("PostgreSQL placeholders", postgres, *split_postgres_statements(postgres), SqlDialect::Postgres);
  measure_parameters("SQL Server placeholders", sqlserver, *split_sqlserver_batches(sqlserver), SqlDialect::SqlServer);
  measure_parameters("MySQL placeholders", mysql, *split_mysql_statements(mysql, ""), SqlDialect::MySql);
  measure_parameters("SQLite placeholders", sqlite, *split_sqlite_statements(sqlite), SqlDialect::Sqlite);
  return 0;
}
