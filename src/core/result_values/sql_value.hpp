#pragma once
// SqlValue: the one value type in which every engine's result cells reach the page, with its JSON
// form and the display cost that the per-row budget charges.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "contracts/json.hpp"
#include "contracts/json_reader.hpp"

namespace ondrel::result_values {

class JsonTextWriter;

// In this order: the order is the kind's number.
enum class SqlValueKind : std::uint8_t { null, text, number, boolean, json, unavailable };

std::string_view sql_value_kind_name(SqlValueKind kind) noexcept;

class SqlValue {
 public:
  static SqlValue null() { return SqlValue(SqlValueKind::null, {}, false); }
  static SqlValue text(std::string text) { return SqlValue(SqlValueKind::text, std::move(text), false); }
  // The number as decimal text, so that no digit is lost on its way to the page.
  static SqlValue number(std::string digits) { return SqlValue(SqlValueKind::number, std::move(digits), false); }
  static SqlValue boolean(bool value) { return SqlValue(SqlValueKind::boolean, {}, value); }
  static SqlValue json(std::string document) { return SqlValue(SqlValueKind::json, std::move(document), false); }
  // A value that is not shown, with the reason the page shows instead.
  static SqlValue unavailable(std::string reason) { return SqlValue(SqlValueKind::unavailable, std::move(reason), false); }

  SqlValueKind kind() const noexcept { return kind_; }
  // The text, number digits, JSON document or unavailable reason; empty for null and boolean.
  const std::string& text() const noexcept { return text_; }
  bool boolean_value() const noexcept { return boolean_; }

  // {"kind"} for null, {"kind","value"} otherwise; a number is a JSON string, a JSON document its
  // text as a JSON string, and an unavailable value {"reason": text}.
  Json to_json() const;
  // The same form written straight into a text buffer (result batches).
  void write_json(JsonTextWriter& out) const;
  // The object form (keys in any order; "value" may be left out for null) or the array form
  // [kind, value], as the page sends values back.
  static json::Read<SqlValue> from_json(const Json& value);

  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  SqlValue(SqlValueKind kind, std::string text, bool boolean) : kind_(kind), text_(std::move(text)), boolean_(boolean) {}
  SqlValueKind kind_;
  std::string text_;
  bool boolean_;
};

// The display cost of a value: the length of its JSON event form estimated from its text, doubled,
// plus 64 (null 94, true 126, false 128, an empty text 116).
std::uint64_t sql_value_cost(const SqlValue& value) noexcept;

}  // namespace ondrel::result_values
