#pragma once
// Telling, on a locked editor connection, a statement refused because it writes from one refused
// for reaching outside the file: the first may be reported as "locked", the second must not be.

#include <sqlite3.h>

#include <string_view>

namespace ondrel::sqlite {

// After preparing `sql` failed with SQLite's authorization error on a locked connection: whether
// it prepares under the policy of an unlocked connection. The locked policy is back in place when
// this returns, whatever happened; a text holding more than one statement counts as not preparing.
bool prepares_when_unlocked(sqlite3* db, std::string_view sql);

}  // namespace ondrel::sqlite
