#include "core/sql_parameters/engine_bindings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/sql_parameters/parameter_text.hpp"

namespace ondrel::sql_parameters {
namespace {

constexpr const char* kMysqlStatementName = "ondrel_statement";

std::size_t number_of(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
}

// Null, integer, or the text of a text or decimal value: what MySQL and SQL Server are sent.
std::variant<SqlNull, std::int64_t, std::string> text_or_integer(const BoundParameterValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* decimal = std::get_if<DecimalText>(&value)) return decimal->text;
  return SqlNull{};
}

std::string mysql_variable(std::size_t k) { return "@ondrel_param_" + std::to_string(k); }

std::vector<const SqlParameterReference*> in_start_order(const std::vector<SqlParameterReference>& references) {
  std::vector<const SqlParameterReference*> ordered;
  for (const SqlParameterReference& reference : references) ordered.push_back(&reference);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SqlParameterReference* a, const SqlParameterReference* b) { return a->start < b->start; });
  return ordered;
}

SqliteBindValue sqlite_value(const BoundParameterValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* decimal = std::get_if<DecimalText>(&value)) {
    std::string_view digits = decimal->text;
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    double real = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), real);
    if (error == std::errc() && end == digits.data() + digits.size()) return real;
    return decimal->text;
  }
  return SqlNull{};
}

std::string sqlite_missing_value(std::string_view name) {
  return "Parameter " + std::string(name) + " has no value. Ondrel fills in :name and ? parameters.";
}

}  // namespace

MysqlBindingPlan plan_mysql_binding(std::string_view sql, const std::vector<SqlParameterReference>& references) {
  const std::vector<std::string> names = distinct_parameter_names(references);
  const std::vector<NamedParameterValue> values = values_bound_to(references);
  MysqlBindingPlan plan;
  plan.assign_sql = "SET @ondrel_sql = ?";
  plan.clear_sql = "SET @ondrel_sql = NULL";
  plan.assign_values.push_back(rewrite_parameters_as_markers(sql, references));
  for (std::size_t k = 1; k <= names.size(); ++k) {
    plan.assign_sql += ", " + mysql_variable(k) + " = ?";
    plan.clear_sql += ", " + mysql_variable(k) + " = NULL";
    plan.assign_values.push_back(text_or_integer(values[k - 1].value));
  }
  plan.prepare_sql = std::string("PREPARE ") + kMysqlStatementName + " FROM @ondrel_sql";
  plan.execute_sql = std::string("EXECUTE ") + kMysqlStatementName;
  const std::vector<const SqlParameterReference*> ordered = in_start_order(references);
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    plan.execute_sql += (i == 0 ? " USING " : ", ") + mysql_variable(number_of(names, ordered[i]->name));
  }
  plan.deallocate_sql = std::string("DEALLOCATE PREPARE ") + kMysqlStatementName;
  return plan;
}

SqlServerBinding bind_sqlserver_parameters(std::string_view sql, const std::vector<SqlParameterReference>& references) {
  const std::vector<std::string> names = distinct_parameter_names(references);
  std::vector<std::string> replacements;
  for (std::size_t k = 1; k <= names.size(); ++k) replacements.push_back("@P" + std::to_string(k));
  SqlServerBinding binding;
  binding.sql = rewrite_parameters_with(sql, references, names, replacements);
  for (const NamedParameterValue& value : values_bound_to(references)) {
    binding.values.push_back(text_or_integer(value.value));
  }
  return binding;
}

Expected<void, std::string> check_sqlite_parameters_detected(sqlite3_stmt* statement,
                                                             const std::vector<SqlParameterReference>& references) {
  if (sqlite3_bind_parameter_count(statement) > 0 && references.empty()) {
    return Unexpected(std::string(kSqliteUndetectedParameters));
  }
  return {};
}

Expected<std::vector<SqliteBindValue>, std::string> bind_sqlite_parameters(
    sqlite3_stmt* statement, const std::vector<SqlParameterReference>& references) {
  const std::vector<const SqlParameterReference*> ordered = in_start_order(references);
  const int count = sqlite3_bind_parameter_count(statement);
  std::vector<SqliteBindValue> values;
  std::size_t next_bare = 0;  // where the search for the next "?" reference resumes
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(statement, i);
    const SqlParameterReference* match = nullptr;
    if (name != nullptr) {
      for (const SqlParameterReference* reference : ordered) {
        if (reference->name.rfind('?', 0) != 0 && reference->label == name) {
          match = reference;
          break;
        }
      }
    } else {
      while (next_bare < ordered.size() && ordered[next_bare]->name.rfind('?', 0) != 0) ++next_bare;
      if (next_bare < ordered.size()) match = ordered[next_bare++];
    }
    if (match == nullptr || !match->bound) return Unexpected(sqlite_missing_value(name != nullptr ? name : "?"));
    values.push_back(sqlite_value(*match->bound));
  }
  return values;
}

int apply_sqlite_bindings(sqlite3_stmt* statement, const std::vector<SqliteBindValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    if (const auto* integer = std::get_if<std::int64_t>(&values[i])) {
      rc = sqlite3_bind_int64(statement, index, *integer);
    } else if (const auto* real = std::get_if<double>(&values[i])) {
      rc = sqlite3_bind_double(statement, index, *real);
    } else if (const auto* text = std::get_if<std::string>(&values[i])) {
      rc = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(statement, index);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace ondrel::sql_parameters
