# libFuzzer targets, each with a seed corpus under version control.
#
# kv_fuzzer(NAME SOURCES ... CORPUS DIR [DICT FILE] [DEPS ...] [INCLUDES ...])
#
# With KV_BUILD_FUZZERS (clang only) NAME is a libFuzzer program, built by the
# target `fuzzers` and listed with its corpus and dictionary in fuzzers.txt of
# the build tree, which scripts/fuzz reads. With the tests, NAME_replay runs
# every input of the corpus once through the same target function as the test
# FuzzReplay.NAME: an input that once found a fault is kept in the corpus and
# stays harmless in the ordinary sanitizer build.

set(KV_FUZZ_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../fuzz)

if(KV_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KV_BUILD_FUZZERS needs clang (libFuzzer)")
  endif()
  # Coverage for every library a target reaches, not only for the target itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
  set(KV_FUZZER_LIST ${CMAKE_BINARY_DIR}/fuzzers.txt)
  file(WRITE ${KV_FUZZER_LIST} "")
endif()

if(KV_BUILD_TESTS)
  # The replay main is compiled once for every replay program.
  add_library(KvFuzzReplayMain OBJECT ${KV_FUZZ_SUPPORT_DIR}/KvFuzzReplayMain.cpp)
  target_compile_options(KvFuzzReplayMain PRIVATE ${KV_WARNINGS})
endif()

function(kv_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;DEPS;INCLUDES" ${ARGN})
  if(NOT ARG_CORPUS OR NOT IS_DIRECTORY ${ARG_CORPUS})
    message(FATAL_ERROR "kv_fuzzer(${name}): CORPUS must name the folder of its seed inputs")
  endif()
  set(programs)
  if(KV_BUILD_FUZZERS)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
    file(APPEND ${KV_FUZZER_LIST} "${name}\t${ARG_CORPUS}\t${ARG_DICT}\n")
    list(APPEND programs ${name})
  endif()
  if(KV_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCES} $<TARGET_OBJECTS:KvFuzzReplayMain>)
    add_test(NAME FuzzReplay.${name} COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(FuzzReplay.${name} PROPERTIES TIMEOUT 300)
    list(APPEND programs ${name}_replay)
  endif()
  foreach(program ${programs})
    target_compile_options(${program} PRIVATE ${KV_WARNINGS})
    target_include_directories(${program} PRIVATE ${KV_FUZZ_SUPPORT_DIR} ${ARG_INCLUDES})
    target_link_libraries(${program} PRIVATE ${ARG_DEPS})
  endforeach()
endfunction()
