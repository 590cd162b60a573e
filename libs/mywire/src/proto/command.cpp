#include "mywire/command.hpp"

#include <cstring>

#include "mywire/protocol.hpp"
#include "wire_write.hpp"

namespace mywire {
namespace {

std::string with_text(std::uint8_t command, std::string_view text) {
  std::string out;
  out.reserve(1 + text.size());
  out.push_back(static_cast<char>(command));
  out.append(text);
  return out;
}

struct ParamWriter {
  std::string& types;
  std::string& values;

  void type(ColumnType t, bool is_unsigned = false) {
    types.push_back(static_cast<char>(t));
    types.push_back(static_cast<char>(is_unsigned ? 0x80 : 0x00));
  }
  void operator()(const Null&) { type(ColumnType::null); }
  void operator()(std::int64_t v) {
    type(ColumnType::longlong);
    detail::put_fixed(values, static_cast<std::uint64_t>(v), 8);
  }
  void operator()(std::uint64_t v) {
    type(ColumnType::longlong, true);
    detail::put_fixed(values, v, 8);
  }
  void operator()(double v) {
    type(ColumnType::double_);
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    detail::put_fixed(values, bits, 8);
  }
  void operator()(const std::string& v) {
    type(ColumnType::string);
    detail::put_lenenc_bytes(values, v);
  }
  void operator()(const ByteParam& v) {
    type(ColumnType::blob);
    detail::put_lenenc_bytes(values, v.value);
  }
  void date(const Date& d) {
    detail::put_fixed(values, d.year, 2);
    values.push_back(static_cast<char>(d.month));
    values.push_back(static_cast<char>(d.day));
  }
  void operator()(const Date& d) {
    type(ColumnType::date);
    values.push_back(4);
    date(d);
  }
  void operator()(const DateTime& t) {
    type(ColumnType::datetime);
    values.push_back(11);
    date(t.date);
    values.push_back(static_cast<char>(t.hour));
    values.push_back(static_cast<char>(t.minute));
    values.push_back(static_cast<char>(t.second));
    detail::put_fixed(values, t.microsecond, 4);
  }
  void operator()(const Time& t) {
    type(ColumnType::time);
    values.push_back(12);
    values.push_back(t.negative ? 1 : 0);
    detail::put_fixed(values, t.hours / 24, 4);
    values.push_back(static_cast<char>(t.hours % 24));
    values.push_back(static_cast<char>(t.minute));
    values.push_back(static_cast<char>(t.second));
    detail::put_fixed(values, t.microsecond, 4);
  }
};

}  // namespace

std::string encode_command(std::uint8_t command) { return std::string(1, static_cast<char>(command)); }
std::string encode_query(std::string_view sql) { return with_text(command::query, sql); }
std::string encode_init_db(std::string_view database) { return with_text(command::init_db, database); }
std::string encode_prepare(std::string_view sql) { return with_text(command::stmt_prepare, sql); }

std::string encode_close_statement(std::uint32_t statement) {
  std::string out(1, static_cast<char>(command::stmt_close));
  detail::put_fixed(out, statement, 4);
  return out;
}

Result<std::string> encode_execute(std::uint32_t statement, std::size_t param_count, std::span<const Param> params) {
  if (params.size() != param_count) {
    return fail(ErrorKind::usage, "the statement takes " + std::to_string(param_count) + " parameters, not " +
                                      std::to_string(params.size()));
  }
  std::string out(1, static_cast<char>(command::stmt_execute));
  detail::put_fixed(out, statement, 4);
  out.push_back(0);                // no cursor
  detail::put_fixed(out, 1, 4);    // one iteration
  if (params.empty()) return out;
  std::string nulls((params.size() + 7) / 8, '\0');
  std::string types;
  std::string values;
  ParamWriter writer{types, values};
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (std::holds_alternative<Null>(params[i])) nulls[i / 8] = static_cast<char>(nulls[i / 8] | (1 << (i % 8)));
    std::visit(writer, params[i]);
  }
  out.append(nulls);
  out.push_back(1);  // the types follow
  out.append(types);
  out.append(values);
  return out;
}

}  // namespace mywire
