#pragma once
// One transaction on the store's connection around a body of statements: the body's error rolls
// everything back and is the answer; a failure to begin or to commit answers `unavailable`.

#include <type_traits>
#include <utility>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::store {

// `body` returns an Expected with AppError and runs on `db` while the caller holds the store lock.
template <class Body>
auto with_transaction(sqlite3* db, const AppError& unavailable, Body&& body) -> std::invoke_result_t<Body&> {
  if (!execute_batch(db, "BEGIN DEFERRED")) return Unexpected(unavailable);
  auto result = body();
  if (!result) {
    rollback_if_in_transaction(db);
    return result;
  }
  if (!commit_store_transaction(db)) return Unexpected(unavailable);
  return result;
}

}  // namespace ondrel::store
