#pragma once
// Passing an error up in one line. Each macro evaluates its expression once; on failure the
// enclosing function returns (or, in a coroutine, co_returns) the error, converted to the
// function's own error type when that type can be built from it.
//
//   ONDREL_RETURN_IF_ERROR(write_header(out));
//   ONDREL_ASSIGN_OR_RETURN(auto row, read_row(in));
//   ONDREL_CO_ASSIGN_OR_RETURN(auto reply, co_await conn.query(sql, limits));
//
// Where the error must be translated rather than converted, call the function and handle the
// error by hand: the macros never hide a mapping.
//
// The co_ forms keep the awaited value in a named local before testing it: g++ 12 mishandles
// class-type temporaries that live across a co_await.

#include <utility>

#include "base/expected.hpp"

#define ONDREL_STATUS_CONCAT_INNER(a, b) a##b
#define ONDREL_STATUS_CONCAT(a, b) ONDREL_STATUS_CONCAT_INNER(a, b)
#define ONDREL_STATUS_TEMP ONDREL_STATUS_CONCAT(ondrel_status_, __LINE__)

#define ONDREL_RETURN_IF_ERROR(expr) \
  ONDREL_STATUS_RETURN_IF_ERROR_IMPL(ONDREL_STATUS_TEMP, expr, return)
#define ONDREL_CO_RETURN_IF_ERROR(expr) \
  ONDREL_STATUS_RETURN_IF_ERROR_IMPL(ONDREL_STATUS_TEMP, expr, co_return)

#define ONDREL_ASSIGN_OR_RETURN(lhs, expr) \
  ONDREL_STATUS_ASSIGN_OR_RETURN_IMPL(ONDREL_STATUS_TEMP, lhs, expr, return)
#define ONDREL_CO_ASSIGN_OR_RETURN(lhs, expr) \
  ONDREL_STATUS_ASSIGN_OR_RETURN_IMPL(ONDREL_STATUS_TEMP, lhs, expr, co_return)

#define ONDREL_STATUS_RETURN_IF_ERROR_IMPL(tmp, expr, keyword)   \
  do {                                                           \
    auto tmp = (expr);                                           \
    if (!tmp.has_value()) keyword ::ondrel::Unexpected(std::move(tmp).error()); \
  } while (false)

#define ONDREL_STATUS_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr, keyword)           \
  auto tmp = (expr);                                                           \
  if (!tmp.has_value()) keyword ::ondrel::Unexpected(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
