#pragma once
// The type a prepared PostgreSQL parameter is cast to when its value is read back from text.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "pgwire/connection.hpp"

namespace ondrel::sql_parameters {

struct PostgresTypeName {
  std::uint32_t oid = 0;
  std::string schema;  // pg_catalog for built-in types
  std::string name;    // the catalog name (int4, _int4, a domain's own name)
};

// "pg_catalog.text" for the unknown type; otherwise the schema and the name, each a quoted
// identifier, joined by ".".
std::string postgres_cast_type_name(const PostgresTypeName& type);

// The schema and catalog name of each type the server reported for a prepared statement, in the
// same order. The unknown type, and a type the catalog no longer holds, come back as unknown.
asio::awaitable<pgwire::Result<std::vector<PostgresTypeName>>> lookup_postgres_types(
    pgwire::Connection& connection, const std::vector<std::uint32_t>& oids, ondrel::Limits limits);

}  // namespace ondrel::sql_parameters
