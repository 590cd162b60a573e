#pragma once
// The page files compiled into the program (generated from src/app/page at build time).

#include <cstddef>

namespace ondrel::app {

struct EmbeddedPageFile {
  const char* path;  // "/index.html"
  const char* mime_type;
  const unsigned char* bytes;
  std::size_t size;
};

extern const EmbeddedPageFile embedded_page_files[];
extern const std::size_t embedded_page_file_count;

}  // namespace ondrel::app
