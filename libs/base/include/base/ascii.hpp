#pragma once
// ASCII case rules for names that protocols and SQL compare without regard to case: only A-Z and
// a-z change, every other byte (including UTF-8 sequences) stays as it is.

#include <string>
#include <string_view>

namespace ondrel::ascii {

constexpr char to_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept;

}  // namespace ondrel::ascii
