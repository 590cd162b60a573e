# Turns the page files into a C++ source file with their bytes, so that the program never reads
# its page from disk. Run at build time:
#   cmake -DROOT=<page folder> -DOUTPUT=<file.cpp> -DPRODUCT=<name> -DVERSION=<x.y.z> -P embed_page_bundle.cmake

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.html" "${ROOT}/*.js" "${ROOT}/*.css" "${ROOT}/*.svg")
list(SORT files)

set(body "")
set(table "")
set(index 0)
foreach(relative IN LISTS files)
  get_filename_component(extension "${relative}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(mime "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(mime "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(mime "text/css; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(mime "image/svg+xml")
  endif()
  if(extension STREQUAL ".html")
    file(READ "${ROOT}/${relative}" text)
    string(REPLACE "@ONDREL_PRODUCT_NAME@" "${PRODUCT}" text "${text}")
    string(REPLACE "@ONDREL_VERSION@" "${VERSION}" text "${text}")
    file(WRITE "${OUTPUT}.tmp" "${text}")
    file(READ "${OUTPUT}.tmp" hex HEX)
    file(REMOVE "${OUTPUT}.tmp")
  else()
    file(READ "${ROOT}/${relative}" hex HEX)
  endif()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char file_${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"/${relative}\", \"${mime}\", file_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from src/app/page by embed_page_bundle.cmake. Do not edit.
#include <cstddef>

#include \"app/page_bundle_files.hpp\"

namespace ondrel::app {
namespace {

${body}
}  // namespace

const EmbeddedPageFile embedded_page_files[] = {
${table}};
const std::size_t embedded_page_file_count = ${index};

}  // namespace ondrel::app
")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
