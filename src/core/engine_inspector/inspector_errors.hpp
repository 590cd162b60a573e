#pragma once
// The one error the engine inspector answers for any failure to load a selection's details. The
// underlying failure stays out of the message: it may quote catalog text the page need not show.

#include "contracts/error.hpp"

namespace ondrel::engine_inspector {

template <class Failure>
AppError selection_details_error(const Failure& /*dropped*/) {
  return AppError::of(ErrorCode::inspector_query_failed);
}

}  // namespace ondrel::engine_inspector
