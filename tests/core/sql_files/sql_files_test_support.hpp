#pragma once
// Temp-dir fixtures for the SQL file tests.

#include <filesystem>
#include <string>

namespace ondrel::sql_files::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);

}  // namespace ondrel::sql_files::testing
