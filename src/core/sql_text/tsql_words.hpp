#pragma once
// The words of a T-SQL text, as the editor's run steps look for USE and for transaction control:
// comments and quoted text (strings, quoted and bracketed names) are skipped, every word is
// upper-cased.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sql_text {

// A word starts at an ASCII letter or digit, '@', '_' or a non-ASCII character that is not white
// space, and goes on over those and '#', '$'. "--" comments run to the line feed, "/*" comments to
// the first "*/"; a quoted text closed by its own quote (a doubled quote stands for itself) or an
// unclosed one runs to the end. ASCII letters are upper-cased.
std::vector<std::string> tsql_words(std::string_view sql);

// Some word of the text is USE.
bool tsql_mentions_use(std::string_view sql);

// Whether a transaction is still open after `statements` ran in order, starting from
// `open_before`: COMMIT or ROLLBACK closes it, BEGIN followed by TRAN, TRANSACTION or DISTRIBUTED
// opens it.
bool tsql_transaction_left_open(bool open_before, std::span<const std::string_view> statements);

}  // namespace ondrel::sql_text
