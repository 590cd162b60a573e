#pragma once
// SqlValues in test failure messages as their JSON form.

#include <ostream>

#include "core/result_values/sql_value.hpp"

namespace ondrel::result_values {

inline void PrintTo(const SqlValue& value, std::ostream* out) { *out << json::to_compact_text_lossy(value.to_json()); }

}  // namespace ondrel::result_values
