# Compiler settings for our own targets. Third-party C code (SQLCipher) is built elsewhere without
# these warnings or sanitizers.

set(ONDREL_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wimplicit-fallthrough -Wcast-qual)
# g++ 12 reports -Wrestrict on libstdc++'s own std::string code when optimising (GCC bug 105651),
# which no change of ours can avoid; its -Wmaybe-uninitialized misfires on std::optional at -O2, so
# that one stays a warning without failing the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ONDREL_WARNINGS -Wno-restrict -Wno-error=maybe-uninitialized)
endif()
if(ONDREL_WERROR)
  list(APPEND ONDREL_WARNINGS -Werror)
endif()

if(ONDREL_SANITIZE AND ONDREL_TSAN)
  message(FATAL_ERROR "ONDREL_SANITIZE and ONDREL_TSAN cannot be combined")
endif()
if(ONDREL_TSAN)
  # Asio's handler recycling uses a standalone fence, which g++ warns ThreadSanitizer cannot model;
  # the race reports are what this tree is for.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(ONDREL_SANITIZE)
  set(ONDREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ONDREL_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warning set to one of our targets.
function(ondrel_target_defaults target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${ONDREL_WARNINGS})
endfunction()

# Declares a static library made of every .cpp below DIR (recursively). A layer that has no source
# yet is an INTERFACE library, so that the layers above can already name it.
#   ondrel_add_library(NAME target DIR folder [INCLUDE folder] [DEPS targets...] [EXCLUDE regex])
function(ondrel_add_library)
  cmake_parse_arguments(arg "" "NAME;DIR;INCLUDE;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${arg_DIR}/*.cpp" "${arg_DIR}/*.c")
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  if(NOT arg_INCLUDE)
    set(arg_INCLUDE "${CMAKE_SOURCE_DIR}/src")
  endif()
  if(sources)
    add_library(${arg_NAME} STATIC ${sources})
    target_include_directories(${arg_NAME} PUBLIC "${arg_INCLUDE}")
    target_link_libraries(${arg_NAME} PUBLIC ${arg_DEPS})
    ondrel_target_defaults(${arg_NAME})
  else()
    add_library(${arg_NAME} INTERFACE)
    target_include_directories(${arg_NAME} INTERFACE "${arg_INCLUDE}")
    target_link_libraries(${arg_NAME} INTERFACE ${arg_DEPS})
  endif()
endfunction()
