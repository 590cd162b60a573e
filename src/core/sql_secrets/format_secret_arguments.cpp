#include "core/sql_secrets/format_secret_arguments.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/sql_secrets/sql_literal.hpp"

namespace ondrel::sql_secrets {

std::vector<std::size_t> format_secret_arguments(std::string_view text) {
  std::vector<std::size_t> secret;
  std::size_t next_index = 0;
  std::size_t segment_start = 0;  // end of the previous completed placeholder
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    const std::size_t percent = i;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      i += 2;
      continue;
    }
    std::uint64_t digits = 0;
    bool have_digits = false;
    bool digits_overflow = false;
    std::optional<std::uint64_t> explicit_number;
    bool star = false;
    bool completed = false;
    std::size_t j = percent + 1;
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (c >= '0' && c <= '9') {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (digits > (std::numeric_limits<std::uint64_t>::max() - d) / 10) digits_overflow = true;
        digits = digits * 10 + d;
        have_digits = true;
      } else if (c == '$') {
        explicit_number.reset();
        if (have_digits && !digits_overflow && digits != 0) explicit_number = digits;
        digits = 0;
        have_digits = false;
        digits_overflow = false;
      } else if (c == '*') {
        star = true;
        digits = 0;
        have_digits = false;
        digits_overflow = false;
      } else if (c == '-') {
      } else if (c == 's' || c == 'I' || c == 'L') {
        completed = true;
        break;
      } else {
        break;
      }
    }
    if (!completed) {
      i = j + 1;  // the abandoning character is consumed with the placeholder
      continue;
    }
    std::size_t taken = 0;
    if (explicit_number) {
      taken = static_cast<std::size_t>(*explicit_number - 1);
    } else {
      taken = next_index + (star ? 1 : 0);
    }
    next_index = taken + 1;
    if (ends_with_password_keyword(text.substr(segment_start, percent - segment_start))) secret.push_back(taken);
    segment_start = j + 1;
    i = j + 1;
  }
  std::sort(secret.begin(), secret.end());
  secret.erase(std::unique(secret.begin(), secret.end()), secret.end());
  return secret;
}

}  // namespace ondrel::sql_secrets
