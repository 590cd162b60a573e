// Recognising the DuckDB family from a file's first bytes: a table of small files written for the
// test, and the 64 KiB probe boundary.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/duckdb_files/duckdb_file_kind.hpp"
#include "support/temp_folder.hpp"
#include "core/sqlite/sqlite_test_files.hpp"

namespace ondrel::duckdb_files {
namespace {

using sqlite::testing::write_bytes;

std::string lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(DuckdbFileKind, DetectsEachKindFromTheFilesBytes) {
  test_support::TempFolder folder;
  struct Case {
    const char* label;
    std::string bytes;
    std::optional<DuckdbFileKind> kind;
  };
  const std::string sqlite_header("SQLite format 3\0", 16);
  const std::vector<Case> cases = {
      {"DuckDB magic at byte 8", std::string(8, '\0') + "DUCK" + std::string(100, '\0'), DuckdbFileKind::database},
      {"DuckDB magic in a text-looking file", "abcdefghDUCK,x\n", DuckdbFileKind::database},
      {"Parquet head and tail", "PAR1" + std::string(20, '\x01') + "PAR1", DuckdbFileKind::parquet},
      {"Parquet head without tail", "PAR1" + std::string(20, '\x01') + "XXXX", std::nullopt},
      {"7 bytes starting PAR1", "PAR1PAR", std::nullopt},
      {"SQLite header, even with CSV after it", sqlite_header + "a,b\nc,d\n", std::nullopt},
      {"JSON array", "[{\"a\": 1}]", DuckdbFileKind::json},
      {"JSON object after spaces", "   \n {\"a\": 1}", DuckdbFileKind::json},
      {"JSON after a byte-order mark", "\xEF\xBB\xBF[1, 2]", DuckdbFileKind::json},
      {"JSON lines", "{\"a\":1}\n{\"a\":2}\n", DuckdbFileKind::json},
      {"CSV", "a,b,c\n1,2,3\n4,5,6\n", DuckdbFileKind::csv},
      {"CSV with CRLF and blank lines", "a,b\r\n\r\n1,2\r\n   \r\n3,4\r\n", DuckdbFileKind::csv},
      {"CSV with a quoted comma", "name,city\n\"Smith, J\",Oslo\n\"Lee, K\",Rome\n", DuckdbFileKind::csv},
      {"TSV even with commas", "a\tb\n1,5\t2\n3\t4,4\n", DuckdbFileKind::tsv},
      {"semicolons", "a;b\n1;2\n", DuckdbFileKind::csv},
      {"vertical bars", "a|b|c\n1|2|3\n", DuckdbFileKind::csv},
      {"9 of 10 lines match", "a,b\n" + lines("1,2", 8) + "1,2,3\n", DuckdbFileKind::csv},
      {"8 of 10 lines match", "a,b\n" + lines("1,2", 7) + "1,2,3\n1\n", std::nullopt},
      {"single column text", "alpha\nbeta\ngamma\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"only blank lines", "\n  \n\t\n", std::nullopt},
      {"binary with a zero byte", std::string("a,b\n1,2\0\n", 9), std::nullopt},
      {"not UTF-8", "a,b\n\xff\xfe,1\n", std::nullopt},
      {"cut character at the end of a short file", "a,b\n1,\xC3", std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto path = folder.path() / ("case" + std::to_string(n++));
    write_bytes(path, c.bytes);
    EXPECT_EQ(detect_duckdb_file_kind(path), c.kind) << c.label;
  }
  EXPECT_EQ(detect_duckdb_file_kind(folder.path() / "missing"), std::nullopt);
  EXPECT_EQ(detect_duckdb_file_kind(folder.path()), std::nullopt);
}

TEST(DuckdbFileKind, LargeFilesAreJudgedOnTheirFirst64KiBLessTheCutLine) {
  test_support::TempFolder folder;
  // Rows of "x,y" up to the boundary, whose last row is cut inside a two-byte character; after the
  // boundary the file goes on with rows that would not match.
  std::string head = "a,b\n";
  while (head.size() < kFileProbeHeadBytes - 10) head += "1,2\n";
  head += std::string(kFileProbeHeadBytes - 1 - head.size(), 'z');
  head += "\xC3";  // the first byte of "é", its second byte past the boundary
  const std::string rest = "\xA9,1,2,3\n" + lines("1", 100);
  const auto path = folder.path() / "big.csv";
  write_bytes(path, head + rest);

  const auto probe = read_file_probe(path);
  ASSERT_TRUE(probe.has_value());
  EXPECT_EQ(probe->head.size(), kFileProbeHeadBytes);
  EXPECT_TRUE(probe->truncated);
  EXPECT_EQ(detect_duckdb_file_kind(*probe), DuckdbFileKind::csv);

  // The same bytes in a file that ends there: the cut character is a real fault.
  FileProbe whole = *probe;
  whole.truncated = false;
  EXPECT_EQ(detect_duckdb_file_kind(whole), std::nullopt);
}

TEST(DuckdbFileKind, ProbeReadsTheTailOnlyFromEightBytes) {
  test_support::TempFolder folder;
  write_bytes(folder.path() / "seven", "1234567");
  write_bytes(folder.path() / "eight", "1234PAR1");
  const auto seven = read_file_probe(folder.path() / "seven");
  const auto eight = read_file_probe(folder.path() / "eight");
  ASSERT_TRUE(seven && eight);
  EXPECT_FALSE(seven->tail.has_value());
  EXPECT_EQ(eight->tail, 0x31524150u);
  EXPECT_FALSE(eight->truncated);
}

}  // namespace
}  // namespace ondrel::duckdb_files
