#include "core/table_edits/row_key_texts.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace ondrel::table_edits {
namespace {

std::string shown_value(const std::string& value) {
  if (utf8::count_scalars(value) <= kShownKeyValueCharacters) return value;
  return std::string(utf8::first_scalars(value, kShownKeyValueCharacters - 1)) + "\xE2\x80\xA6";  // …
}

}  // namespace

std::vector<std::string> row_key_pair_texts(const std::vector<std::string>& names, const std::vector<std::string>& values) {
  std::vector<std::string> texts;
  const std::size_t count = std::min(names.size(), values.size());
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) texts.push_back(names[i] + " = " + shown_value(values[i]));
  return texts;
}

}  // namespace ondrel::table_edits
