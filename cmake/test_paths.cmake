# test_paths.h for the tests of this build folder: the fixtures, the test
# binary folder and the programs named in BRENVO_TEST_PROGRAM_DEFINES
# (generator expressions allowed). Written only when its text changes.
function(brenvo_generate_test_paths fixtures_dir test_binary_dir)
  set(BRENVO_FIXTURES_DIR "${fixtures_dir}")
  set(BRENVO_TEST_BINARY_DIR "${test_binary_dir}")
  configure_file(${CMAKE_SOURCE_DIR}/tests/test_paths.h.in
    ${CMAKE_BINARY_DIR}/tests/generated/test_paths.h.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/generated/test_paths.h
    INPUT ${CMAKE_BINARY_DIR}/tests/generated/test_paths.h.in)
endfunction()
