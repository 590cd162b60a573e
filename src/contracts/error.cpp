#include "contracts/error.hpp"

#include <array>

#include "base/utf8.hpp"

namespace ondrel {
namespace {

constexpr std::array<std::string_view, kErrorCodeCount> kNames = {
#define ONDREL_ERROR_CODE(name, message) #name,
#include "contracts/error_codes.inc"
#undef ONDREL_ERROR_CODE
};

constexpr std::array<std::string_view, kErrorCodeCount> kTypicalMessages = {
#define ONDREL_ERROR_CODE(name, message) message,
#include "contracts/error_codes.inc"
#undef ONDREL_ERROR_CODE
};

// A detail contributes at most this many characters (Unicode scalar values) to a message.
constexpr std::size_t kDetailCharacterLimit = 300;

}  // namespace

std::string_view error_code_name(ErrorCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  return index < kNames.size() ? kNames[index] : std::string_view("unknown");
}

std::string_view typical_message(ErrorCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  return index < kTypicalMessages.size() ? kTypicalMessages[index] : std::string_view();
}

std::string_view AppError::message() const noexcept {
  if (const auto* constant = std::get_if<std::string_view>(&message_)) return *constant;
  return std::get<std::string>(message_);
}

AppError AppError::with_detail(AppError error, std::string_view detail) {
  // Outside text may hold malformed bytes; the message must stay valid UTF-8 to serialise.
  const std::string valid = utf8::to_valid(detail);
  const std::string_view cut = utf8::first_scalars(utf8::trim_white_space(valid), kDetailCharacterLimit);
  if (cut.empty()) return error;

  std::string message;
  const std::string_view old = error.message();
  message.reserve(old.size() + 1 + cut.size() + 1);
  message.append(old);
  message.push_back(' ');
  const std::size_t first = message.size();
  message.append(cut);
  if (message[first] >= 'a' && message[first] <= 'z') message[first] = static_cast<char>(message[first] - 'a' + 'A');
  if (cut.back() != '.') message.push_back('.');
  error.message_ = std::move(message);
  return error;
}

Json AppError::to_json() const {
  Json object = Json::object();
  object["code"] = std::string(code_name());
  // A message built from outside text could hold malformed bytes; the JSON value must not.
  const std::string_view text = message();
  object["message"] = utf8::is_valid(text) ? std::string(text) : utf8::to_valid(text);
  return object;
}

std::string AppError::to_json_text() const { return json::to_compact_text_lossy(to_json()); }

}  // namespace ondrel
