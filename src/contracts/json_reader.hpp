#pragma once
// Reading typed values and request records out of JSON, with the failure texts the page relies on:
//   missing field `k`
//   invalid type: FOUND, expected EXP
//   invalid value: FOUND, expected EXP
//   unknown variant `w`, expected one of `a`, `b`
//   invalid length N, expected EXP
// FOUND names the JSON value that was there: boolean `true`, integer `5`, floating point `1.5`,
// string "abc", null, sequence, map.
//
// A record type opts in with `static Read<T> from_json(const Json&)`; RecordReader does the field
// bookkeeping for it (from an object, or from a positional array where the record allows it).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/expected.hpp"
#include "contracts/json.hpp"

namespace ondrel::json {

struct ReadError {
  std::string message;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using Read = Expected<T, ReadError>;

// The FOUND part of a message for `value`.
std::string describe_found(const Json& value);

ReadError missing_field(std::string_view key);
ReadError invalid_type(const Json& found, std::string_view expected);
ReadError invalid_value(const Json& found, std::string_view expected);
// For a found value that is not itself a JSON value (a number out of range, a text that fails a
// rule): `found` is already in FOUND form.
ReadError invalid_value_text(std::string_view found, std::string_view expected);
ReadError unknown_variant(std::string_view word, std::span<const std::string_view> variants);
ReadError invalid_length(std::size_t length, std::string_view expected);

// Element `i` of `words`, joined as the expectation of unknown_variant: "`a`", "`a` or `b`",
// "one of `a`, `b`, `c`".
std::string expected_one_of(std::span<const std::string_view> words);

template <class T>
struct JsonRead;

// Reads `value` as T: a record's from_json, or one of the JsonRead specialisations below.
template <class T>
Read<T> read_as(const Json& value) {
  if constexpr (requires { { T::from_json(value) } -> std::same_as<Read<T>>; }) {
    return T::from_json(value);
  } else {
    return JsonRead<T>::read(value);
  }
}

template <>
struct JsonRead<std::string> {
  static Read<std::string> read(const Json& value);
};

template <>
struct JsonRead<bool> {
  static Read<bool> read(const Json& value);
};

template <>
struct JsonRead<double> {
  static Read<double> read(const Json& value);
};

// Any JSON value, unread.
template <>
struct JsonRead<Json> {
  static Read<Json> read(const Json& value) { return value; }
};

namespace detail {
Read<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name);
Read<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name);

template <class T>
constexpr std::string_view integer_name() {
  constexpr bool is_signed = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}
}  // namespace detail

template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct JsonRead<T> {
  static Read<T> read(const Json& value) {
    if constexpr (std::is_signed_v<T>) {
      auto wide = detail::read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                      detail::integer_name<T>());
      if (!wide) return Unexpected(std::move(wide).error());
      return static_cast<T>(*wide);
    } else {
      auto wide = detail::read_unsigned(value, std::numeric_limits<T>::max(), detail::integer_name<T>());
      if (!wide) return Unexpected(std::move(wide).error());
      return static_cast<T>(*wide);
    }
  }
};

// Null is absent; anything else must read as T.
template <class T>
struct JsonRead<std::optional<T>> {
  static Read<std::optional<T>> read(const Json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = read_as<T>(value);
    if (!inner) return Unexpected(std::move(inner).error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct JsonRead<std::vector<T>> {
  static Read<std::vector<T>> read(const Json& value) {
    if (!value.is_array()) return Unexpected(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = read_as<T>(element);
      if (!item) return Unexpected(std::move(item).error());
      out.push_back(std::move(*item));
    }
    return out;
  }
};

// A word from a fixed set (an enumeration written as a JSON string): the index of the word.
// `expecting` names the enumeration for values that are not strings (e.g. "enum DataDiffKind").
Read<std::size_t> read_variant(const Json& value, std::span<const std::string_view> words, std::string_view expecting);

// An enumeration read from its word: the exact word as a JSON string, or the one-key object form
// {"word": null} (an empty object as the value is the same). A word outside the set fails with the
// unknown-variant error, an object with another number of keys with "map with a single key", and
// any other JSON value with the type error expecting "string or map".
Read<std::size_t> read_enum_word(const Json& value, std::span<const std::string_view> words);

// An enumeration type opts in by specialising EnumWords with its words in the order of its values:
//   template <> struct json::EnumWords<LockMode> { static constexpr std::array words{...}; };
// It is then read by read_as and written by enum_word.
template <class E>
struct EnumWords;

template <class E>
  requires std::is_enum_v<E> && requires { EnumWords<E>::words; }
struct JsonRead<E> {
  static Read<E> read(const Json& value) {
    auto index = read_enum_word(value, EnumWords<E>::words);
    if (!index) return Unexpected(std::move(index).error());
    return static_cast<E>(*index);
  }
};

template <class E>
  requires std::is_enum_v<E> && requires { EnumWords<E>::words; }
constexpr std::string_view enum_word(E value) {
  return EnumWords<E>::words[static_cast<std::size_t>(value)];
}

// A floating-point value as JSON: a number when finite, null otherwise (not a number, infinity).
Json finite_number_or_null(double value);

// Reads the fields of one record. Field reads never stop early: finish() answers the first value
// that failed to read, else the first required field that was missing, so a wrong value is
// reported before an absent one.
class RecordReader {
 public:
  // `expecting` is the record's name as used in messages ("struct WorkspaceChoiceRequest"); an
  // array is read by position only when `positional` is true.
  static Read<RecordReader> open(const Json& value, std::string_view expecting, std::size_t field_count,
                                 bool positional = true);

  template <class T>
  void required(std::string_view key, T& out) {
    const Json* found = next_field(key);
    if (found == nullptr) {
      note_missing(key);
      return;
    }
    assign(read_as<T>(*found), out);
  }

  // Absent key or null: `out` stays empty.
  template <class T>
  void optional(std::string_view key, std::optional<T>& out) {
    const Json* found = next_field(key);
    if (found == nullptr || found->is_null()) return;
    auto value = read_as<T>(*found);
    if (!value) return note_value_error(std::move(value).error());
    out.emplace(std::move(*value));
  }

  // Absent key: `out` keeps its default. Null is read like any other value, so a list that
  // defaults to empty refuses null.
  template <class T>
  void absent_or(std::string_view key, T& out) {
    const Json* found = next_field(key);
    if (found == nullptr) return;
    assign(read_as<T>(*found), out);
  }

  // Absent key or null: `out` keeps its default.
  template <class T>
  void defaulted(std::string_view key, T& out) {
    const Json* found = next_field(key);
    if (found == nullptr || found->is_null()) return;
    assign(read_as<T>(*found), out);
  }

  Read<void> finish();

 private:
  RecordReader(const Json& value, std::string_view expecting, std::size_t field_count)
      : value_(&value), expecting_(expecting), field_count_(field_count) {}

  const Json* next_field(std::string_view key);
  void note_missing(std::string_view key);
  void note_value_error(ReadError error);
  template <class T>
  void assign(Read<T> value, T& out) {
    if (!value) return note_value_error(std::move(value).error());
    out = std::move(*value);
  }

  const Json* value_;
  std::string_view expecting_;
  std::size_t field_count_;
  std::size_t position_ = 0;
  std::optional<ReadError> value_error_;
  std::optional<ReadError> missing_error_;
};

// Reads one record into a fresh T: opens the reader, lets `fields(reader, out)` read each field,
// and finishes (first wrong value, else first missing field).
template <class T, class Fields>
Read<T> read_record(const Json& value, std::string_view expecting, std::size_t field_count, Fields&& fields,
                    bool positional = true) {
  auto reader = RecordReader::open(value, expecting, field_count, positional);
  if (!reader) return Unexpected(std::move(reader).error());
  T out{};
  fields(*reader, out);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::json
