#pragma once
// Builds a prepared run from pieces of SQL text and parameter occurrences, so every occurrence's
// byte range is exact by construction.

#include <initializer_list>
#include <string>
#include <utility>

#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters::testing {

struct Piece {
  Piece(const char* text) : text(text) {}  // NOLINT: plain SQL text reads naturally in tables
  Piece(std::string text, bool parameter) : text(std::move(text)), parameter(parameter) {}
  std::string text;
  bool parameter = false;
};

inline Piece param(std::string placeholder) { return Piece(std::move(placeholder), true); }

inline PreparedRun run_of(std::initializer_list<Piece> pieces, std::vector<NamedParameterValue> values = {}) {
  PreparedRun run;
  for (const Piece& piece : pieces) {
    if (piece.parameter) run.parameters.push_back(parameter_reference(piece.text, run.sql.size(), run.sql.size() + piece.text.size()));
    run.sql += piece.text;
  }
  run.values = std::move(values);
  return run;
}

// The run's references with the run's values bound to them (a name without a value stays unbound).
inline std::vector<SqlParameterReference> bound_references(const PreparedRun& run) {
  std::vector<SqlParameterReference> references = run.parameters;
  for (SqlParameterReference& reference : references) {
    for (const NamedParameterValue& value : run.values) {
      if (value.name == reference.name) reference.bound = value.value;
    }
  }
  return references;
}

}  // namespace ondrel::sql_parameters::testing
