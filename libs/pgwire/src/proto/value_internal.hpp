#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pgwire/value.hpp"

namespace pgwire::detail {

Result<Value> decode_binary(std::uint32_t type, std::string_view data);
Result<Value> decode_text(std::uint32_t type, std::string_view data, const TextStyles& styles);

Result<Value> decode_text_date(std::string_view s, const TextStyles& styles);
Result<Value> decode_text_timestamp(std::uint32_t type, std::string_view s, const TextStyles& styles);
Result<Value> decode_text_time(std::string_view s);
Result<Value> decode_text_timetz(std::string_view s);
Result<Value> decode_text_interval(std::string_view s);

// Every check names its own reason, so a refused value says what was wrong with it.
inline Result<Value> text_refusal(std::string_view what, std::string_view reason) {
  return fail(ErrorKind::protocol, "invalid text " + std::string(what) + " value: " + std::string(reason));
}

}  // namespace pgwire::detail
