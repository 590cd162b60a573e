#pragma once
// One request as a caller gives it to a connection: a simple query, an extended query with its
// parameters, or the description of a statement.

#include <cstdint>
#include <string>
#include <vector>

#include "pgwire/exchange.hpp"
#include "pgwire/frontend.hpp"

namespace pgwire {

struct Request {
  RequestKind kind = RequestKind::simple_query;
  std::string sql;
  std::vector<ParamValue> params;
  std::vector<std::uint32_t> param_types;  // 0 or missing entries: the server infers the type
  Format result_format = Format::text;

  static Request simple(std::string sql);
  static Request extended(std::string sql, std::vector<ParamValue> params = {}, Format results = Format::text,
                          std::vector<std::uint32_t> types = {});
  static Request describe(std::string sql, std::vector<std::uint32_t> types = {});
};

}  // namespace pgwire
