# Third-party libraries, each found once here and used through the targets below:
#   Threads::Threads OpenSSL::SSL OpenSSL::Crypto ondrel::sqlcipher ondrel::pg_query ondrel::asio
#   nlohmann_json::nlohmann_json GTest::gtest GTest::gmock benchmark::benchmark
# Libraries used by only one later feature are found where that feature is built.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)

# SQLCipher 4: built once per machine by scripts/sqlcipher.sh from the pinned amalgamation. The system
# libsqlite3 and libsqlcipher are never linked: their symbols would clash with this copy.
execute_process(
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/sqlcipher.sh" --print-dir
  OUTPUT_VARIABLE ONDREL_SQLCIPHER_DIR
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE sqlcipher_result)
if(NOT sqlcipher_result EQUAL 0 OR NOT EXISTS "${ONDREL_SQLCIPHER_DIR}/lib/libsqlcipher4.a")
  message(FATAL_ERROR "SQLCipher could not be prepared; run scripts/install-deps.sh")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/third_party/sqlcipher/pinned.env"
  "${CMAKE_SOURCE_DIR}/third_party/sqlcipher/defines.txt")
add_library(ondrel_sqlcipher STATIC IMPORTED GLOBAL)
set_target_properties(ondrel_sqlcipher PROPERTIES
  IMPORTED_LOCATION "${ONDREL_SQLCIPHER_DIR}/lib/libsqlcipher4.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ONDREL_SQLCIPHER_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS "SQLITE_HAS_CODEC"
  INTERFACE_LINK_LIBRARIES "OpenSSL::Crypto;Threads::Threads;${CMAKE_DL_LIBS};m")
add_library(ondrel::sqlcipher ALIAS ondrel_sqlcipher)

# libpg_query ships neither a pkg-config nor a CMake file on Debian.
find_path(PG_QUERY_INCLUDE_DIR pg_query.h REQUIRED)
find_library(PG_QUERY_LIBRARY pg_query REQUIRED)
add_library(ondrel_pg_query INTERFACE)
target_include_directories(ondrel_pg_query SYSTEM INTERFACE "${PG_QUERY_INCLUDE_DIR}")
target_link_libraries(ondrel_pg_query INTERFACE "${PG_QUERY_LIBRARY}")
add_library(ondrel::pg_query ALIAS ondrel_pg_query)

find_package(nlohmann_json 3 REQUIRED)

if(NOT ONDREL_FUZZ)
  # Standalone Asio, header only. Keep it in few translation units: it dominates compile time.
  find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  add_library(ondrel_asio INTERFACE)
  target_include_directories(ondrel_asio SYSTEM INTERFACE "${ASIO_INCLUDE_DIR}")
  # Asio picks aligned_alloc or aligned operator new depending on whether a standard header came
  # before it in the translation unit; its per-thread memory cache then frees with the wrong one
  # across translation units (AddressSanitizer: alloc-dealloc-mismatch). One choice everywhere.
  target_compile_definitions(ondrel_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
  target_link_libraries(ondrel_asio INTERFACE Threads::Threads)
  add_library(ondrel::asio ALIAS ondrel_asio)
endif()

if(ONDREL_BUILD_TESTS AND NOT ONDREL_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ONDREL_BUILD_BENCH AND NOT ONDREL_FUZZ)
  find_package(benchmark REQUIRED)
endif()
