#include "pgwire/request.hpp"

namespace pgwire {

Request Request::simple(std::string sql) {
  Request r;
  r.kind = RequestKind::simple_query;
  r.sql = std::move(sql);
  return r;
}

Request Request::extended(std::string sql, std::vector<ParamValue> params, Format results,
                          std::vector<std::uint32_t> types) {
  Request r;
  r.kind = RequestKind::extended_query;
  r.sql = std::move(sql);
  r.params = std::move(params);
  r.result_format = results;
  r.param_types = std::move(types);
  return r;
}

Request Request::describe(std::string sql, std::vector<std::uint32_t> types) {
  Request r;
  r.kind = RequestKind::describe_statement;
  r.sql = std::move(sql);
  r.param_types = std::move(types);
  return r;
}

}  // namespace pgwire
