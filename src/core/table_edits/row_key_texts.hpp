#pragma once
// How an error names the row it is about: its key columns and their values.

#include <string>
#include <vector>

namespace ondrel::table_edits {

// Longer key values are cut to this many characters (the last one an ellipsis), so that a row
// with a long key still gives a readable message.
inline constexpr std::size_t kShownKeyValueCharacters = 40;

// "name = value" per key column, in key order. Values are counted in characters, not bytes, so a
// cut never splits one.
std::vector<std::string> row_key_pair_texts(const std::vector<std::string>& names, const std::vector<std::string>& values);

}  // namespace ondrel::table_edits
