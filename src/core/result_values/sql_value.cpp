#include "core/result_values/sql_value.hpp"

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

namespace {

// The bytes JSON escaping adds to a text: \uXXXX for control bytes without a short escape, a
// backslash for the short escapes, the double quote and the backslash.
std::uint64_t escape_bytes(std::string_view text) noexcept {
  std::uint64_t extra = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == '"' || byte == '\\') {
      extra += 1;
    } else if (byte < 0x20) {
      extra += 5;
    }
  }
  return extra;
}

}  // namespace

std::uint64_t sql_value_cost(const SqlValue& value) noexcept {
  const std::uint64_t text = value.text().size() + escape_bytes(value.text());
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
