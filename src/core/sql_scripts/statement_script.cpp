#include "core/sql_scripts/statement_script.hpp"

#include "base/utf8.hpp"

namespace ondrel::sql_scripts {

std::string join_statement_texts(const std::vector<std::string_view>& statements) {
  if (statements.size() == 1) return std::string(utf8::trim_white_space(statements.front()));
  std::string script;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (i > 0) script += '\n';
    const std::string_view text = utf8::trim_white_space(statements[i]);
    script += text;
    if (!text.ends_with(';')) script += ';';
  }
  return script;
}

}  // namespace ondrel::sql_scripts
