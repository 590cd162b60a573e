#pragma once
// Rows in PostgreSQL's text format, built as DataRow messages carry them, for tests of code that
// reads query results without a server.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pgwire/result.hpp"

namespace ondrel::testing {

using TextRow = std::vector<std::optional<std::string>>;  // none for NULL

inline void append_text_rows(pgwire::RowBatch& batch, const std::vector<TextRow>& rows) {
  for (const auto& row : rows) {
    std::string body(2, '\0');  // the field count, which the batch takes from the message instead
    for (const auto& cell : row) {
      const std::int32_t length = cell ? static_cast<std::int32_t>(cell->size()) : -1;
      for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((length >> shift) & 0xFF);
      if (cell) body += *cell;
    }
    EXPECT_TRUE(batch.append(pgwire::DataRow{body, static_cast<std::uint16_t>(row.size())}));
  }
}

}  // namespace ondrel::testing
