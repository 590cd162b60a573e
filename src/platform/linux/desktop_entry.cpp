#include "platform/linux/desktop_entry.hpp"
#include "base/status_macros.hpp"

#include <optional>
#include <vector>

namespace ondrel::platform::xdg {
namespace {

constexpr std::string_view default_group = "[Default Applications]";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_group_header(std::string_view line) {
  const auto text = trim(line);
  return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

std::optional<std::string_view> line_key(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return trim(line.substr(0, equals));
}

}  // namespace

Expected<std::string, std::string> exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return Unexpected(std::string("the path holds a control character"));
    switch (c) {
      // Inside a quoted argument these four take a backslash; the string-value escape then
      // doubles every backslash, so a literal backslash ends up as four.
      case '"': quoted += "\\\\\""; break;
      case '`': quoted += "\\\\`"; break;
      case '$': quoted += "\\\\$"; break;
      case '\\': quoted += "\\\\\\\\"; break;
      // A lone "%" would start a field code.
      case '%': quoted += "%%"; break;
      default: quoted += c; break;
    }
  }
  quoted += '"';
  return quoted;
}

Expected<std::string, std::string> scheme_handler_entry(std::string_view application_name, std::string_view scheme,
                                                        std::string_view executable) {
  ONDREL_ASSIGN_OR_RETURN(auto program, exec_argument(executable));
  for (const char c : application_name) {
    if (static_cast<unsigned char>(c) < 0x20) return Unexpected(std::string("the name holds a control character"));
  }
  std::string entry = "[Desktop Entry]\nType=Application\nName=";
  entry.append(application_name);
  entry += "\nExec=" + program + " %u\n";
  entry += "MimeType=x-scheme-handler/";
  entry.append(scheme);
  entry += ";\nNoDisplay=true\nTerminal=false\n";
  return entry;
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_file) {
  const std::string entry = std::string(mime_type) + "=" + std::string(desktop_file);
  auto lines = split_lines(mimeapps);
  std::optional<std::size_t> group_line;    // the header of [Default Applications]
  std::optional<std::size_t> insert_after;  // its last non-blank line
  bool replaced = false;
  bool in_group = false;
  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  for (auto& line : lines) {
    if (is_group_header(line)) {
      in_group = trim(line) == default_group;
      out.push_back(std::move(line));
      if (in_group && !group_line) {
        group_line = out.size() - 1;
        insert_after = group_line;
      }
      continue;
    }
    if (in_group) {
      if (line_key(line) == mime_type) {
        // One line per type: the first becomes ours, later repeats are dropped.
        if (replaced) continue;
        line = entry;
        replaced = true;
      }
      if (!trim(line).empty()) insert_after = out.size();
    }
    out.push_back(std::move(line));
  }
  if (!replaced) {
    if (insert_after) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insert_after) + 1, entry);
    } else {
      if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
      out.emplace_back(default_group);
      out.push_back(entry);
    }
  }
  std::string text;
  for (const auto& line : out) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace ondrel::platform::xdg
