#include "core/sql_run/sql_value.hpp"

#include <array>
#include <optional>

#include "core/sql_run/json_text_writer.hpp"

namespace ondrel::sql_run {
namespace {

constexpr std::array<std::string_view, 6> kKindNames = {"null", "text", "number", "boolean", "json", "unavailable"};

json::Read<SqlValue> read_content(SqlValueKind kind, const Json* value) {
  const Json null_value;
  const Json& v = value != nullptr ? *value : null_value;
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
    default: {
      if (!v.is_string()) return Unexpected(json::invalid_type(v, "a string"));
      std::string text = v.get<std::string>();
      if (kind == SqlValueKind::text) return SqlValue::text(std::move(text));
      if (kind == SqlValueKind::number) return SqlValue::number(std::move(text));
      return SqlValue::json(std::move(text));
    }
  }
}

json::Read<SqlValueKind> read_kind(const Json& value) {
  auto index = json::read_variant(value, kKindNames, "enum SqlValue");
  if (!index) return Unexpected(std::move(index).error());
  return static_cast<SqlValueKind>(*index);
}

}  // namespace

std::string_view sql_value_kind_name(SqlValueKind kind) noexcept { return kKindNames[static_cast<std::size_t>(kind)]; }

void SqlValue::write_json(JsonTextWriter& out) const {
  out.begin_object();
  out.key("kind");
  out.string(sql_value_kind_name(kind_));
  switch (kind_) {
    case SqlValueKind::null:
      break;
    case SqlValueKind::boolean:
      out.key("value");
      out.boolean(flag_);
      break;
    case SqlValueKind::unavailable:
      out.key("value");
      out.begin_object();
      out.key("reason");
      out.string(content_);
      out.end_object();
      break;
    default:
      out.key("value");
      out.string(content_);
      break;
  }
  out.end_object();
}

Json SqlValue::to_json() const {
  Json out = Json::object();
  out["kind"] = sql_value_kind_name(kind_);
  switch (kind_) {
    case SqlValueKind::null: break;
    case SqlValueKind::boolean: out["value"] = flag_; break;
    case SqlValueKind::unavailable: out["value"] = Json{{"reason", content_}}; break;
    default: out["value"] = content_; break;
  }
  return out;
}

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

}  // namespace ondrel::sql_run
