#pragma once
// The one value type in which result cells of every engine reach the page. Numbers travel as
// text, so integers beyond 53 bits, decimals and money values keep every digit; a JSON value
// travels as its document text.

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/json.hpp"
#include "contracts/json_reader.hpp"

namespace ondrel::sql_run {

class JsonTextWriter;

// The order is the kind's number.
enum class SqlValueKind : std::uint8_t { null, text, number, boolean, json, unavailable };

std::string_view sql_value_kind_name(SqlValueKind kind) noexcept;

class SqlValue {
 public:
  SqlValue() = default;
  static SqlValue null() { return SqlValue(); }
  static SqlValue text(std::string value) { return SqlValue(SqlValueKind::text, std::move(value)); }
  static SqlValue number(std::string decimal_text) { return SqlValue(SqlValueKind::number, std::move(decimal_text)); }
  static SqlValue boolean(bool value) {
    SqlValue v(SqlValueKind::boolean, {});
    v.flag_ = value;
    return v;
  }
  static SqlValue json(std::string document) { return SqlValue(SqlValueKind::json, std::move(document)); }
  static SqlValue unavailable(std::string reason) { return SqlValue(SqlValueKind::unavailable, std::move(reason)); }

  SqlValueKind kind() const noexcept { return kind_; }
  // The text of a text, number or json value, or the reason of an unavailable one; empty otherwise.
  const std::string& content() const noexcept { return content_; }
  bool flag() const noexcept { return flag_; }

  // {"kind":...,"value":...}; null has no "value"; unavailable's value is {"reason":...}.
  void write_json(JsonTextWriter& out) const;
  Json to_json() const;
  // The object form (keys in any order, "value" may be left out for null) or [kind, value].
  static json::Read<SqlValue> from_json(const Json& value);

  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  SqlValue(SqlValueKind kind, std::string content) : kind_(kind), content_(std::move(content)) {}

  SqlValueKind kind_ = SqlValueKind::null;
  std::string content_;
  bool flag_ = false;
};

}  // namespace ondrel::sql_run
