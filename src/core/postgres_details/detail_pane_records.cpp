#include "core/postgres_details/detail_pane_records.hpp"

#include "contracts/json_reader.hpp"

namespace ondrel::postgres_details {
namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json texts_or_null(const std::optional<std::vector<std::optional<std::string>>>& texts) {
  if (!texts) return nullptr;
  Json array = Json::array();
  for (const auto& text : *texts) array.push_back(text_or_null(text));
  return array;
}

Json numbers_or_null(const std::optional<std::vector<double>>& numbers) {
  if (!numbers) return nullptr;
  Json array = Json::array();
  for (const double number : *numbers) array.push_back(json::finite_number_or_null(number));
  return array;
}

}  // namespace

Json IndexSampleColumn::to_json() const {
  Json object = Json::object();
  object["label"] = label;
  object["isKey"] = is_key;
  object["descending"] = descending;
  return object;
}

Json TableIndex::to_json() const {
  Json object = Json::object();
  object["name"] = name;
  object["columns"] = columns;
  object["unique"] = unique;
  object["primary"] = primary;
  object["partial"] = partial;
  object["method"] = method;
  return object;
}

Json CheckConstraint::to_json() const {
  Json object = Json::object();
  object["name"] = name;
  object["columns"] = columns;
  object["definition"] = definition;
  return object;
}

Json ColumnStatistics::to_json() const {
  Json object = Json::object();
  object["columnName"] = column_name;
  object["nullFraction"] = json::finite_number_or_null(null_fraction);
  object["distinctValues"] = json::finite_number_or_null(distinct_values);
  object["averageWidth"] = average_width;
  object["correlation"] = correlation ? json::finite_number_or_null(*correlation) : Json(nullptr);
  object["mostCommonValues"] = texts_or_null(most_common_values);
  object["mostCommonFrequencies"] = numbers_or_null(most_common_frequencies);
  object["histogramBounds"] = texts_or_null(histogram_bounds);
  return object;
}

Json ForeignKey::to_json() const {
  Json object = Json::object();
  object["constraintName"] = constraint_name;
  object["sourceSchema"] = source_schema;
  object["sourceTable"] = source_table;
  object["sourceColumns"] = source_columns;
  object["targetSchema"] = target_schema;
  object["targetTable"] = target_table;
  object["targetColumns"] = target_columns;
  return object;
}

Json BinaryValuePreview::to_json() const {
  Json object = Json::object();
  object["length"] = length;
  object["prefixHex"] = prefix_hex;
  object["fullBase64"] = text_or_null(full_base64);
  return object;
}

Json TopValue::to_json() const {
  Json object = Json::object();
  object["value"] = text_or_null(value);
  object["count"] = count;
  return object;
}

}  // namespace ondrel::postgres_details
