#pragma once
// Appends compact JSON text straight into one buffer. Result batches are written this way rather
// than through a document tree: a batch holds up to a megabyte of cells and is written once.
// Strings are escaped the way the shared JSON library writes them (short escapes for \b \t \n \f
// \r, \u00XX for the other control bytes, nothing else escaped), so the display cost of a value
// is exactly the length it gets here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::result_values {

class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::size_t reserve = 128) { out_.reserve(reserve); }

  void begin_object() { separate(); out_ += '{'; first_ = true; }
  void end_object() { out_ += '}'; first_ = false; }
  void begin_array() { separate(); out_ += '['; first_ = true; }
  void end_array() { out_ += ']'; first_ = false; }

  // The key of the next member; the value call that follows writes no separator of its own.
  void key(std::string_view name);

  void string(std::string_view text);
  void optional_string(const std::optional<std::string>& text);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);
  // Infinite and NaN values are written as null.
  void floating_number(double value);
  void boolean(bool value);
  void null();
  // Text that is already a JSON value (written by this writer or a trusted one).
  void raw(std::string_view json);

  // False once a string that is not valid UTF-8 was written: the text is then no JSON and must
  // not be sent.
  bool ok() const noexcept { return ok_; }
  const std::string& text() const& noexcept { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }

  std::string out_;
  bool first_ = true;
  bool after_key_ = false;
  bool ok_ = true;
};

// The number of bytes JSON string escaping adds to `text` (5 for a control byte written as
// \u00XX, 1 for a short escape, a double quote or a backslash).
std::uint64_t json_escape_overhead(std::string_view text) noexcept;

}  // namespace ondrel::result_values
