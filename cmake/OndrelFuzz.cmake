# libFuzzer targets. Configure a separate tree with clang and -DONDREL_FUZZ=ON; scripts/test.sh does
# this and runs each target briefly.
#   ondrel_add_fuzzer(NAME fuzz_target SOURCES files... [DEPS targets...])
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ONDREL_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)

function(ondrel_add_fuzzer)
  cmake_parse_arguments(arg "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_DEPS})
  target_link_options(${arg_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY ONDREL_FUZZERS ${arg_NAME})
endfunction()
