#include "core/sql_parameters/parameter_text.hpp"

#include <algorithm>
#include <cstddef>

namespace ondrel::sql_parameters {
namespace {

std::vector<const SqlParameterReference*> in_start_order(const std::vector<SqlParameterReference>& references) {
  std::vector<const SqlParameterReference*> ordered;
  ordered.reserve(references.size());
  for (const SqlParameterReference& reference : references) ordered.push_back(&reference);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SqlParameterReference* a, const SqlParameterReference* b) { return a->start < b->start; });
  return ordered;
}

std::size_t index_of(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

std::vector<std::string> distinct_parameter_names(const std::vector<SqlParameterReference>& references) {
  std::vector<std::string> names;
  for (const SqlParameterReference& reference : references) {
    if (index_of(names, reference.name) == names.size()) names.push_back(reference.name);
  }
  return names;
}

bool references_fit(std::string_view sql, const std::vector<SqlParameterReference>& references) {
  std::size_t previous_end = 0;
  for (const SqlParameterReference* reference : in_start_order(references)) {
    if (reference->start < previous_end || reference->start > reference->end || reference->end > sql.size()) {
      return false;
    }
    previous_end = reference->end;
  }
  return true;
}

std::string rewrite_parameters_with(std::string_view sql, const std::vector<SqlParameterReference>& references,
                                  const std::vector<std::string>& names, const std::vector<std::string>& replacements) {
  std::string out;
  out.reserve(sql.size());
  std::size_t copied = 0;
  for (const SqlParameterReference* reference : in_start_order(references)) {
    out.append(sql.substr(copied, reference->start - copied));
    const std::size_t index = index_of(names, reference->name);
    if (index < replacements.size()) out += replacements[index];
    copied = reference->end;
  }
  out.append(sql.substr(copied));
  return out;
}

std::string rewrite_parameters_numbered(std::string_view sql, const std::vector<SqlParameterReference>& references) {
  const std::vector<std::string> names = distinct_parameter_names(references);
  std::vector<std::string> numbered;
  numbered.reserve(names.size());
  for (std::size_t k = 1; k <= names.size(); ++k) numbered.push_back("$" + std::to_string(k));
  return rewrite_parameters_with(sql, references, names, numbered);
}

std::string rewrite_parameters_as_markers(std::string_view sql, const std::vector<SqlParameterReference>& references) {
  const std::vector<std::string> names = distinct_parameter_names(references);
  return rewrite_parameters_with(sql, references, names, std::vector<std::string>(names.size(), "?"));
}

std::vector<SqlParameterReference> references_from_detected(const std::vector<sql_text::DetectedParameter>& detected) {
  std::vector<SqlParameterReference> references;
  references.reserve(detected.size());
  for (const sql_text::DetectedParameter& d : detected) {
    SqlParameterReference reference = parameter_reference(d.name, d.start, d.end);
    reference.label = d.label;
    reference.cast_type = d.cast_type;
    reference.numeric = d.numeric;
    references.push_back(std::move(reference));
  }
  return references;
}

std::vector<NamedParameterValue> values_bound_to(const std::vector<SqlParameterReference>& references) {
  std::vector<NamedParameterValue> values;
  for (const std::string& name : distinct_parameter_names(references)) {
    const auto first = std::find_if(references.begin(), references.end(),
                                    [&](const SqlParameterReference& r) { return r.name == name; });
    values.push_back({name, first->bound.value_or(SqlNull{})});
  }
  return values;
}

}  // namespace ondrel::sql_parameters
