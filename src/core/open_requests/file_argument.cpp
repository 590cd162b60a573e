#include "core/open_requests/file_argument.hpp"

#include <cctype>
#include <string>

#include "base/utf8.hpp"

namespace ondrel::open_requests {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file://" URL to a local path: the host must be empty or "localhost", the path absolute, and
// percent escapes well formed; anything else is not a local file.
std::optional<std::filesystem::path> file_url_to_path(std::string_view url) {
  std::string_view rest = url.substr(7);  // after "file://"
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !equals_ignoring_case(host, "localhost")) return std::nullopt;
  std::string_view encoded = rest.substr(slash);
  if (const auto cut = encoded.find_first_of("?#"); cut != std::string_view::npos) encoded = encoded.substr(0, cut);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded += encoded[i];
      continue;
    }
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = hex_value(encoded[i + 1]);
    const int low = hex_value(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // A NUL or an encoded separator would change what the path names.
    if (byte == '\0' || byte == '/') return std::nullopt;
    decoded += byte;
    i += 2;
  }
  return std::filesystem::path(decoded);
}

}  // namespace

std::optional<std::filesystem::path> file_argument_to_path(std::string_view argument,
                                                            const std::filesystem::path& base) {
  const std::string_view text = utf8::trim_white_space(argument);
  if (text.empty() || text.front() == '-') return std::nullopt;
  if (text.size() >= 7 && equals_ignoring_case(text.substr(0, 7), "file://")) return file_url_to_path(text);
  if (text.find("://") != std::string_view::npos) return std::nullopt;
  if (const auto colon = text.find(':'); colon != std::string_view::npos && equals_ignoring_case(text.substr(0, colon), "ondrel")) {
    return std::nullopt;
  }
  const std::filesystem::path path{std::string(text)};
  return path.is_absolute() ? path : base / path;
}

}  // namespace ondrel::open_requests
