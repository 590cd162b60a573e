#include "core/sql_text/parameter_detection.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

#include "base/ascii.hpp"
#include "core/sql_text/placeholder_scanner.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

using Tokens = std::vector<ParameterToken>;

using scan::is_one_of;

std::string upper_word(std::string_view text, const ParameterToken& token) {
  return ascii::to_upper(text.substr(token.start, token.end - token.start));
}

bool is_punctuation(const ParameterToken& token, char c) {
  return token.kind == ParameterTokenKind::Punctuation && token.punctuation == c;
}

// The variables a T-SQL script DECLAREs: names in a DECLARE list, which ends at ";" or at a word
// that starts another statement.
std::set<std::string> declared_variables(std::string_view script) {
  std::set<std::string> declared;
  int depth = 0;
  bool in_list = false;
  bool name_due = false;
  for (const ParameterToken& token : scan_parameter_tokens(script, SqlDialect::SqlServer)) {
    switch (token.kind) {
      case ParameterTokenKind::Punctuation:
        if (token.punctuation == ';') {
          in_list = name_due = false;
        } else if (token.punctuation == '(') {
          ++depth;
        } else if (token.punctuation == ')') {
          --depth;
        } else if (token.punctuation == ',' && depth == 0 && in_list) {
          name_due = true;
        }
        break;
      case ParameterTokenKind::Word: {
        const std::string word = upper_word(script, token);
        if (word == "DECLARE") {
          in_list = true;
          depth = 0;
        } else if (in_list && depth == 0 &&
                   is_one_of(word, {"IF", "SET", "USE", "EXEC", "WITH", "OPEN", "DROP", "MERGE", "WHILE", "BEGIN",
                                    "PRINT", "FETCH", "CLOSE", "ALTER", "THROW", "SELECT", "INSERT", "UPDATE", "DELETE",
                                    "RETURN", "CREATE", "EXECUTE", "TRUNCATE", "DEALLOCATE"})) {
          in_list = false;
          depth = 0;
        }
        name_due = word == "DECLARE";
        break;
      }
      case ParameterTokenKind::Placeholder:
        if (in_list && name_due && script[token.start] == '@') {
          declared.insert(ascii::to_lower(script.substr(token.start + 1, token.end - token.start - 1)));
        }
        name_due = false;
        break;
    }
  }
  return declared;
}

std::uint32_t positional_number(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

bool numeric_place(std::string_view sql, const Tokens& tokens, std::size_t index) {
  if (index == 0) return false;
  const ParameterToken& before = tokens[index - 1];
  if (before.kind == ParameterTokenKind::Word &&
      is_one_of(upper_word(sql, before), {"TOP", "LIMIT", "FIRST", "NEXT", "OFFSET"})) {
    return true;
  }
  return index >= 2 && is_punctuation(before, '(') && tokens[index - 2].kind == ParameterTokenKind::Word &&
         upper_word(sql, tokens[index - 2]) == "TOP";
}

std::optional<std::string> cast_after(std::string_view sql, std::size_t end) {
  if (!sql.substr(end).starts_with("::")) return std::nullopt;
  std::size_t i = end + 2;
  while (i < sql.size() && (scan::is_ascii_letter(static_cast<unsigned char>(sql[i])) ||
                            scan::is_ascii_digit(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) {
    ++i;
  }
  if (i == end + 2) return std::nullopt;
  return ascii::to_lower(sql.substr(end + 2, i - end - 2));
}

std::vector<DetectedParameter> detect_in_statement(std::string_view sql, SqlDialect dialect,
                                                   const std::set<std::string>& declared) {
  const Tokens tokens = scan_parameter_tokens(sql, dialect);
  const auto first_word = std::find_if(tokens.begin(), tokens.end(),
                                       [](const ParameterToken& t) { return t.kind == ParameterTokenKind::Word; });
  bool procedure_call = false;
  if (first_word != tokens.end()) {
    const std::string word = upper_word(sql, *first_word);
    if (is_one_of(word, {"DO", "ALTER", "CREATE", "PREPARE", "DEALLOCATE"})) return {};
    procedure_call = dialect == SqlDialect::SqlServer && (word == "EXEC" || word == "EXECUTE");
  }
  std::vector<DetectedParameter> found;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const ParameterToken& token = tokens[i];
    if (token.kind != ParameterTokenKind::Placeholder) continue;
    const std::string_view text = sql.substr(token.start, token.end - token.start);
    DetectedParameter parameter;
    parameter.start = token.start;
    parameter.end = token.end;
    switch (text.front()) {
      case '$':
        parameter.name = "$" + std::to_string(positional_number(text.substr(1)));
        parameter.label = parameter.name;
        break;
      case '?':
        parameter.name = parameter.label = "?";
        break;
      case '@': {
        const std::string variable = ascii::to_lower(text.substr(1));
        const bool named_argument = procedure_call && i + 1 < tokens.size() && is_punctuation(tokens[i + 1], '=');
        if (declared.contains(variable) || named_argument) continue;
        parameter.name = "@" + variable;
        parameter.label = std::string(text);
        break;
      }
      default:
        parameter.name = parameter.label = std::string(text);
        break;
    }
    parameter.numeric = numeric_place(sql, tokens, i);
    if (dialect == SqlDialect::Postgres) {
      parameter.cast_type = cast_after(sql, token.end);
      if (!parameter.numeric && parameter.cast_type) parameter.numeric = is_numeric_type_name(*parameter.cast_type);
    }
    found.push_back(std::move(parameter));
  }
  return found;
}

}  // namespace

bool is_numeric_type_name(std::string_view type_name) noexcept {
  return is_one_of(type_name, {"int", "oid", "int2", "int4", "int8", "real", "float", "money", "bigint", "float4",
                               "float8", "double", "integer", "numeric", "decimal", "smallint"});
}

std::vector<std::vector<DetectedParameter>> detect_sql_parameters(std::span<const std::string_view> statements,
                                                                  std::string_view script, SqlDialect dialect) {
  const std::set<std::string> declared =
      dialect == SqlDialect::SqlServer ? declared_variables(script) : std::set<std::string>();
  std::vector<std::vector<DetectedParameter>> lists;
  lists.reserve(statements.size());
  std::size_t positional = 0;
  for (const std::string_view sql : statements) {
    std::vector<DetectedParameter> found = detect_in_statement(sql, dialect, declared);
    for (DetectedParameter& parameter : found) {
      if (parameter.name == "?") parameter.name = parameter.label = "?" + std::to_string(++positional);
    }
    lists.push_back(std::move(found));
  }
  return lists;
}

}  // namespace ondrel::sql_text
