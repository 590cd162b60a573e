#pragma once
// PostgreSQL editor text cut into statements: by the parser when the text parses, otherwise by the
// scanner at top-level semicolons, so that a syntax error in one statement does not stop the others
// (the server reports it when that statement runs).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// Each statement's sql is its piece as cut, with the white space and comments before it and without
// its semicolon; its start offset is at the first meaningful character. Fails with
// sql_statement_invalid for a NUL character or text that neither parser nor scanner reads, and with
// sql_invalid_scope when no statement remains.
Expected<std::vector<SplitStatement>, AppError> split_postgres_statements(std::string_view text);

// The byte position of the first character of `piece` that is neither white space nor inside a
// comment; none when there is no such character. Block comments nest, as PostgreSQL reads them.
std::optional<std::size_t> skip_space_and_comments(std::string_view piece) noexcept;

}  // namespace ondrel::sql_text
