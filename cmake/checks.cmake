# Checked builds: sanitizers over every target, and the fuzz targets of
# tests/fuzz. Both are off in the normal build; scripts/test configures each in
# a build folder of its own.
#
#   -DBRENVO_SANITIZE=address,undefined   (or thread)
#   -DBRENVO_FUZZ=ON                      (clang only; implies address,undefined
#                                          unless BRENVO_SANITIZE says otherwise)
set(BRENVO_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
option(BRENVO_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(BRENVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRENVO_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  if(NOT BRENVO_SANITIZE)
    set(BRENVO_SANITIZE "address,undefined")
  endif()
  # Coverage for the fuzzer's guidance in every object; only the fuzz targets
  # link the fuzzer's own main, so the unit tests of this build still run.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

if(BRENVO_SANITIZE)
  # Any report ends the run with a failure: nothing is recovered from.
  add_compile_options(-fsanitize=${BRENVO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${BRENVO_SANITIZE} -fno-sanitize-recover=all)
endif()

if(BRENVO_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/fuzz ${CMAKE_BINARY_DIR}/tests/fuzz)
endif()
