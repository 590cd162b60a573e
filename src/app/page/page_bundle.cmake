# Compiles the files of page/ into ondrel_app (included from src/app/CMakeLists.txt).
set(ondrel_page_bundle_cpp "${CMAKE_CURRENT_BINARY_DIR}/generated/page_bundle_files.cpp")
file(GLOB_RECURSE ondrel_page_files CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/page/*.html" "${CMAKE_CURRENT_SOURCE_DIR}/page/*.js"
  "${CMAKE_CURRENT_SOURCE_DIR}/page/*.css" "${CMAKE_CURRENT_SOURCE_DIR}/page/*.svg")
add_custom_command(OUTPUT "${ondrel_page_bundle_cpp}"
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_CURRENT_SOURCE_DIR}/page" "-DOUTPUT=${ondrel_page_bundle_cpp}"
    "-DPRODUCT=Ondrel" "-DVERSION=${PROJECT_VERSION}" -P "${CMAKE_CURRENT_SOURCE_DIR}/page/embed_page_bundle.cmake"
  DEPENDS ${ondrel_page_files} "${CMAKE_CURRENT_SOURCE_DIR}/page/embed_page_bundle.cmake"
  COMMENT "Embedding the page bundle"
  VERBATIM)
target_sources(ondrel_app PRIVATE "${ondrel_page_bundle_cpp}")
