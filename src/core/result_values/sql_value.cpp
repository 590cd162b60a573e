#include "core/result_values/sql_value.hpp"

#include <array>

#include "core/result_values/json_text_writer.hpp"

namespace ondrel::result_values {

std::string_view sql_value_kind_name(SqlValueKind kind) noexcept {
  switch (kind) {
    case SqlValueKind::null: return "null";
    case SqlValueKind::text: return "text";
    case SqlValueKind::number: return "number";
    case SqlValueKind::boolean: return "boolean";
    case SqlValueKind::json: return "json";
    case SqlValueKind::unavailable: return "unavailable";
  }
  return "null";
}

Json SqlValue::to_json() const {
  Json object = Json::object();
  object["kind"] = std::string(sql_value_kind_name(kind_));
  switch (kind_) {
    case SqlValueKind::null: break;
    case SqlValueKind::boolean: object["value"] = boolean_; break;
    case SqlValueKind::unavailable: {
      Json reason = Json::object();
      reason["reason"] = text_;
      object["value"] = std::move(reason);
      break;
    }
    case SqlValueKind::text:
    case SqlValueKind::number:
    case SqlValueKind::json: object["value"] = text_; break;
  }
  return object;
}


void SqlValue::write_json(JsonTextWriter& out) const {
  out.begin_object();
  out.key("kind");
  out.string(sql_value_kind_name(kind_));
  switch (kind_) {
    case SqlValueKind::null: break;
    case SqlValueKind::boolean:
      out.key("value");
      out.boolean(boolean_);
      break;
    case SqlValueKind::unavailable:
      out.key("value");
      out.begin_object();
      out.key("reason");
      out.string(text_);
      out.end_object();
      break;
    case SqlValueKind::text:
    case SqlValueKind::number:
    case SqlValueKind::json:
      out.key("value");
      out.string(text_);
      break;
  }
  out.end_object();
}

namespace {

constexpr std::array<std::string_view, 6> kKindNames = {"null", "text", "number", "boolean", "json", "unavailable"};

json::Read<SqlValue> read_content(SqlValueKind kind, const Json* content) {
  const Json absent;
  const Json& v = content != nullptr ? *content : absent;
  switch (kind) {
    case SqlValueKind::null:
      if (!v.is_null()) return Unexpected(json::invalid_type(v, "unit"));
      return SqlValue::null();
    case SqlValueKind::boolean:
      if (!v.is_boolean()) return Unexpected(json::invalid_type(v, "a boolean"));
      return SqlValue::boolean(v.get<bool>());
    case SqlValueKind::unavailable: {
      if (!v.is_object()) return Unexpected(json::invalid_type(v, "struct variant SqlValue::Unavailable"));
      const Json* reason = json::member(v, "reason");
      if (reason == nullptr) return Unexpected(json::missing_field("reason"));
      if (!reason->is_string()) return Unexpected(json::invalid_type(*reason, "a string"));
      return SqlValue::unavailable(reason->get<std::string>());
    }
    case SqlValueKind::text:
    case SqlValueKind::number:
    case SqlValueKind::json:
      break;
  }
  if (!v.is_string()) return Unexpected(json::invalid_type(v, "a string"));
  std::string text = v.get<std::string>();
  if (kind == SqlValueKind::text) return SqlValue::text(std::move(text));
  if (kind == SqlValueKind::number) return SqlValue::number(std::move(text));
  return SqlValue::json(std::move(text));
}

json::Read<SqlValueKind> read_kind(const Json& value) {
  auto index = json::read_variant(value, kKindNames, "enum SqlValue");
  if (!index) return Unexpected(std::move(index).error());
  return static_cast<SqlValueKind>(*index);
}

}  // namespace

json::Read<SqlValue> SqlValue::from_json(const Json& value) {
  if (value.is_array()) {
    if (value.size() != 2) return Unexpected(json::invalid_length(value.size(), "tuple variant of length 2"));
    auto kind = read_kind(value[0]);
    if (!kind) return Unexpected(std::move(kind).error());
    return read_content(*kind, &value[1]);
  }
  if (!value.is_object()) return Unexpected(json::invalid_type(value, "adjacently tagged enum SqlValue"));
  const Json* kind_json = json::member(value, "kind");
  if (kind_json == nullptr) return Unexpected(json::missing_field("kind"));
  auto kind = read_kind(*kind_json);
  if (!kind) return Unexpected(std::move(kind).error());
  return read_content(*kind, json::member(value, "value"));
}

std::uint64_t sql_value_cost(const SqlValue& value) noexcept {
  const std::uint64_t text = value.text().size() + json_escape_overhead(value.text());
  std::uint64_t base = 0;
  switch (value.kind()) {
    case SqlValueKind::null: base = 15; break;
    case SqlValueKind::boolean: base = value.boolean_value() ? 31 : 32; break;
    case SqlValueKind::text:
    case SqlValueKind::json: base = text + 26; break;
    case SqlValueKind::number: base = text + 28; break;
    case SqlValueKind::unavailable: base = text + 44; break;
  }
  return base * 2 + 64;
}

}  // namespace ondrel::result_values
