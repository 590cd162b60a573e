#pragma once
// This build recognises the DuckDB family of files but opens none of them: every path that would
// open or use one ends in this refusal.

#include "contracts/error.hpp"

namespace ondrel::duckdb_files {

inline AppError refuse_duckdb() {
  return AppError(ErrorCode::connection_invalid_input,
                  "This version of Ondrel can't open DuckDB, Parquet, CSV or JSON files yet.");
}

}  // namespace ondrel::duckdb_files
