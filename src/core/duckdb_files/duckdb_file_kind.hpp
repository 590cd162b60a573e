#pragma once
// Recognising DuckDB databases and the data files DuckDB reads (Parquet, CSV, TSV, JSON) from
// their first bytes, wherever a file enters the application. Detection never fails: a file that
// cannot be read, or is none of these, has no kind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::duckdb_files {

enum class DuckdbFileKind : std::uint8_t { database, parquet, csv, tsv, json };

// "database", "parquet", "csv", "tsv", "json".
std::string_view duckdb_file_kind_name(DuckdbFileKind kind) noexcept;

inline constexpr std::size_t kFileProbeHeadBytes = 65'536;

struct FileProbe {
  std::string head;                   // the first min(size, 64 KiB) bytes
  std::optional<std::uint32_t> tail;  // the last 4 bytes, little-endian; only for files of 8 bytes or more
  bool truncated = false;             // the file is longer than the head
};

// Nothing when the file cannot be opened or read.
std::optional<FileProbe> read_file_probe(const std::filesystem::path& path);

std::optional<DuckdbFileKind> detect_duckdb_file_kind(const FileProbe& probe);
std::optional<DuckdbFileKind> detect_duckdb_file_kind(const std::filesystem::path& path);

}  // namespace ondrel::duckdb_files
