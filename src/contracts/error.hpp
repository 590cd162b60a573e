#pragma once
// The error every failing operation answers with: a stable code from a closed list and a message
// for the user. Errors are values; nothing here throws.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "contracts/json.hpp"

namespace ondrel {

enum class ErrorCode : std::uint8_t {
#define ONDREL_ERROR_CODE(name, message) name,
#include "contracts/error_codes.inc"
#undef ONDREL_ERROR_CODE
};

inline constexpr std::size_t kErrorCodeCount = 0
#define ONDREL_ERROR_CODE(name, message) +1
#include "contracts/error_codes.inc"
#undef ONDREL_ERROR_CODE
    ;

// The code's snake_case name: its only external form (JSON, stored records).
std::string_view error_code_name(ErrorCode code) noexcept;

// The sentence the code usually carries; empty for codes whose messages are always composed where
// they are raised. Static storage, so it can back a constant-message error.
std::string_view typical_message(ErrorCode code) noexcept;

// A message known at compile time (a string literal). Its construction is checked by the compiler,
// so a buffer that could go away can never be kept as a constant message.
class ConstantText {
 public:
  template <std::size_t N>
  consteval ConstantText(const char (&literal)[N]) noexcept : text_(literal, N - 1) {}
  constexpr std::string_view view() const noexcept { return text_; }

 private:
  std::string_view text_;
};

class AppError {
 public:
  // A constant message: kept by reference, never copied.
  AppError(ErrorCode code, ConstantText message) noexcept : code_(code), message_(message.view()) {}

  // An owned message (formatted text, text from outside). Takes a std::string only, so that a
  // literal always picks the constant form above.
  template <class S>
    requires std::same_as<std::remove_cvref_t<S>, std::string>
  AppError(ErrorCode code, S&& message)
      : code_(code), message_(std::string(std::forward<S>(message))) {}

  // The code with its typical message as a constant.
  static AppError of(ErrorCode code) noexcept { return AppError(code, typical_message(code), Constant{}); }

  // A constant message from any text of static storage duration.
  static AppError with_constant(ErrorCode code, std::string_view static_text) noexcept {
    return AppError(code, static_text, Constant{});
  }

  // Appends a detail (usually a driver or server text): trimmed, cut to 300 characters, first
  // ASCII letter upper-cased, ending in a full stop, after one blank.
  static AppError with_detail(AppError error, std::string_view detail);

  // Rewords an engine-neutral connection or execution text with the engine's display name.
  static AppError for_engine(AppError error, std::string_view engine);

  ErrorCode code() const noexcept { return code_; }
  std::string_view code_name() const noexcept { return error_code_name(code_); }
  std::string_view message() const noexcept;
  bool has_constant_message() const noexcept { return message_.index() == 0; }

  // {"code": name, "message": text}, in that order.
  Json to_json() const;
  // The same object as compact text. Bytes that are not valid UTF-8 are written as U+FFFD.
  std::string to_json_text() const;

  friend bool operator==(const AppError& a, const AppError& b) noexcept {
    return a.code_ == b.code_ && a.message() == b.message();
  }

 private:
  struct Constant {};
  AppError(ErrorCode code, std::string_view text, Constant) noexcept : code_(code), message_(text) {}

  ErrorCode code_;
  std::variant<std::string_view, std::string> message_;
};

}  // namespace ondrel
