#include "core/sql_jobs/sql_run_engine.hpp"

namespace ondrel::sql_jobs {

SqlRunEngine* SqlRunEngines::for_engine(connections::EditorEngine engine) const noexcept {
  switch (engine) {
    case connections::EditorEngine::postgres: return postgres.get();
    case connections::EditorEngine::mysql: return mysql.get();
    case connections::EditorEngine::sqlite: return sqlite.get();
    case connections::EditorEngine::sqlserver: return sqlserver.get();
    // No DuckDB connection is ever opened.
    case connections::EditorEngine::duckdb: return nullptr;
  }
  return nullptr;
}

}  // namespace ondrel::sql_jobs
