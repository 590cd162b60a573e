#pragma once
// Finding a grid row again on SQL Server: one checked comparison per key column, with every value
// bound as a parameter.

#include <optional>
#include <string>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"

namespace ondrel::table_edits {

// A column of the edited table as the table-edit feature read it.
struct SqlServerTableColumn {
  std::string name;
  std::string type_name;  // the SQL Server type name, any case
};

struct SqlServerKeyValue {
  std::string column;
  std::optional<std::string> value;  // none for NULL
};

// `[name] IS NULL` for a NULL value; otherwise the value is appended to `parameters` and the
// predicate is `[name] = @Pn`, n being the list's new length. xml, text and ntext columns are
// compared as CONVERT(NVARCHAR(MAX), [name]) and money and smallmoney as
// CONVERT(NVARCHAR(40), [name], 2), since the value arrives as text.
std::string sqlserver_key_predicate(const SqlServerTableColumn& column, const std::optional<std::string>& value,
                                    std::vector<std::string>& parameters);

// One predicate per key column, in key order. Every key column name must be non-blank, free of
// NUL and exactly (byte for byte) the name of a column of the table; the first that is not fails
// the whole call with table_edit_invalid_value.
Expected<std::vector<std::string>, AppError> sqlserver_key_predicates(const std::vector<SqlServerKeyValue>& key,
                                                                     const std::vector<SqlServerTableColumn>& columns,
                                                                     std::vector<std::string>& parameters);

}  // namespace ondrel::table_edits
