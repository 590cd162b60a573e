#include "core/postgres_sql/postgres_names.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace ondrel::postgres_sql {

std::string result_column_type_display_name(const PostgresColumnType& type) {
  if (type.element) return result_column_type_display_name(*type.element) + "[]";
  switch (type.oid) {
    case 16: return "boolean";
    case 18: return "\"char\"";
    case 20: return "bigint";
    case 21: return "smallint";
    case 23: return "integer";
    case 700: return "real";
    case 701: return "double precision";
    case 1042: return "character";
    case 1043: return "character varying";
    case 1083: return "time without time zone";
    case 1114: return "timestamp without time zone";
    case 1184: return "timestamp with time zone";
    case 1266: return "time with time zone";
    case 1562: return "bit varying";
    default: return type.name;
  }
}

std::vector<std::string> postgres_database_candidates(std::string_view requested) {
  std::vector<std::string> candidates = {"postgres", "template1"};
  const std::string_view trimmed = utf8::trim_white_space(requested);
  if (!trimmed.empty() && trimmed != "postgres" && trimmed != "template1") candidates.emplace_back(trimmed);
  return candidates;
}

std::optional<std::string> choose_default_schema(const std::vector<std::string>& schemas, std::string_view preferred) {
  if (std::find(schemas.begin(), schemas.end(), preferred) != schemas.end()) return std::string(preferred);
  if (std::find(schemas.begin(), schemas.end(), "public") != schemas.end()) return std::string("public");
  if (schemas.empty()) return std::nullopt;
  return schemas.front();
}

pgwire::Error prefer_root_cause_error(pgwire::Error step, std::optional<pgwire::Error> earlier) {
  if (earlier && earlier->server && step.server && step.server->sqlstate() == "25P02") return std::move(*earlier);
  return step;
}

bool starts_with_keyword(std::string_view text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  if (text.size() == word.size()) return true;
  const char next = text[word.size()];
  const bool word_byte = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9') ||
                         next == '_' || next == '$';
  return !word_byte;
}

}  // namespace ondrel::postgres_sql
