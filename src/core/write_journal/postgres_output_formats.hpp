#pragma once
// Checks that a PostgreSQL session writes dates and floats in a form the write journal can read
// back exactly; otherwise the journal names the risk instead of recording an image it could not
// restore faithfully.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::write_journal {

// "Date format" when the session's DateStyle is not ISO and a timestamp with time zone is
// involved (the caller already knows, or a column type says so); nothing otherwise.
std::optional<std::string> date_format_risk(const std::vector<std::string>& column_types, std::string_view date_style,
                                            bool time_zone_type_involved);

// True when extra_float_digits is not an integer, or too low to write floats exactly (3 below
// server version 120000, 1 from then on).
bool extra_float_digits_too_low(std::int64_t server_version_num, std::string_view extra_float_digits);

}  // namespace ondrel::write_journal
