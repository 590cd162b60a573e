#include "core/duckdb_files/duckdb_file_kind.hpp"

#include <array>
#include <fstream>
#include <vector>

#include "base/utf8.hpp"

namespace ondrel::duckdb_files {
namespace {

constexpr std::uint32_t kParquetMagic = 0x31524150;  // "PAR1" read little-endian
constexpr std::string_view kSqliteHeader("SQLite format 3\0", 16);
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kKeptLines = 50;

bool is_blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); at += utf8::scalar_length_at(line, at)) {
    if (!utf8::is_white_space(utf8::scalar_at(line, at))) return false;
  }
  return true;
}

// The longest valid UTF-8 prefix when the only fault is a sequence cut at the very end.
std::optional<std::string_view> valid_text(std::string_view bytes, bool truncated) {
  if (utf8::is_valid(bytes)) return bytes;
  if (!truncated) return std::nullopt;
  // A cut sequence is a lead byte followed by fewer continuation bytes than it announces.
  for (std::size_t cut = 1; cut <= 3 && cut <= bytes.size(); ++cut) {
    const auto lead = static_cast<unsigned char>(bytes[bytes.size() - cut]);
    if (lead < 0xC0) {
      if (lead >= 0x80) continue;  // a continuation byte: the lead is further back
      return std::nullopt;
    }
    const std::size_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto prefix = bytes.substr(0, bytes.size() - cut);
    if (cut < announced && utf8::is_valid(prefix)) return prefix;
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string_view> kept_lines(std::string_view text, bool truncated) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    auto line = text.substr(start, last ? std::string_view::npos : end - start);
    // The probe's last line may have been cut at the 64 KiB boundary.
    if (last && truncated) break;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank(line)) lines.push_back(line);
    if (lines.size() == kKeptLines || last) break;
    start = end + 1;
  }
  return lines;
}

std::size_t field_count(std::string_view line, char delimiter) {
  std::size_t fields = 1;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == delimiter && !quoted) ++fields;
  }
  return fields;
}

std::optional<DuckdbFileKind> delimited_kind(const std::vector<std::string_view>& lines) {
  struct Delimiter {
    char character;
    DuckdbFileKind kind;
  };
  constexpr std::array<Delimiter, 4> delimiters = {Delimiter{'\t', DuckdbFileKind::tsv}, {',', DuckdbFileKind::csv},
                                                   {';', DuckdbFileKind::csv}, {'|', DuckdbFileKind::csv}};
  for (const auto& delimiter : delimiters) {
    const auto first = field_count(lines.front(), delimiter.character);
    if (first == 1) continue;
    std::size_t matching = 0;
    for (const auto line : lines) matching += field_count(line, delimiter.character) == first ? 1 : 0;
    if (10 * matching >= 9 * lines.size()) return delimiter.kind;
  }
  return std::nullopt;
}

}  // namespace

std::string_view duckdb_file_kind_name(DuckdbFileKind kind) noexcept {
  switch (kind) {
    case DuckdbFileKind::database: return "database";
    case DuckdbFileKind::parquet: return "parquet";
    case DuckdbFileKind::csv: return "csv";
    case DuckdbFileKind::tsv: return "tsv";
    case DuckdbFileKind::json: return "json";
  }
  return "database";
}

std::optional<FileProbe> read_file_probe(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const auto end = file.tellg();
  if (!file || end < 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(end);
  FileProbe probe;
  probe.truncated = size > kFileProbeHeadBytes;
  probe.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kFileProbeHeadBytes)));
  file.seekg(0);
  if (!file.read(probe.head.data(), static_cast<std::streamsize>(probe.head.size()))) return std::nullopt;
  if (size >= 8) {
    std::array<unsigned char, 4> bytes{};
    file.seekg(static_cast<std::streamoff>(size - 4));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), 4)) return std::nullopt;
    probe.tail = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                 (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  }
  return probe;
}

std::optional<DuckdbFileKind> detect_duckdb_file_kind(const FileProbe& probe) {
  std::string_view head = probe.head;
  if (head.size() >= 12 && head.substr(8, 4) == "DUCK") return DuckdbFileKind::database;
  if (head.size() >= 4 && head.substr(0, 4) == "PAR1" && probe.tail == kParquetMagic) return DuckdbFileKind::parquet;
  if (head.size() >= 16 && head.substr(0, 16) == kSqliteHeader) return std::nullopt;
  if (head.find('\0') != std::string_view::npos) return std::nullopt;
  if (head.size() >= 3 && head.substr(0, 3) == kByteOrderMark) head.remove_prefix(3);
  const auto text = valid_text(head, probe.truncated);
  if (!text) return std::nullopt;
  const auto trimmed = utf8::trim_white_space(*text);
  if (!trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[')) return DuckdbFileKind::json;
  const auto lines = kept_lines(*text, probe.truncated);
  if (lines.empty()) return std::nullopt;
  return delimited_kind(lines);
}

std::optional<DuckdbFileKind> detect_duckdb_file_kind(const std::filesystem::path& path) {
  const auto probe = read_file_probe(path);
  if (!probe) return std::nullopt;
  return detect_duckdb_file_kind(*probe);
}

}  // namespace ondrel::duckdb_files
