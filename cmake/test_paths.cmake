# test_paths.cpp for the tests of this build folder: the fixtures, the test
# binary folder and the programs BRENVO_REG_EXPORT_TOOL and BRENVO_EXECUTABLE
# name (generator expressions allowed, empty where not built). Written only
# when its text changes; its path is left in BRENVO_TEST_PATHS_SOURCE.
function(brenvo_generate_test_paths fixtures_dir test_binary_dir)
  set(BRENVO_FIXTURES_DIR "${fixtures_dir}")
  set(BRENVO_TEST_BINARY_DIR "${test_binary_dir}")
  configure_file(${CMAKE_SOURCE_DIR}/tests/test_paths.cpp.in
    ${CMAKE_BINARY_DIR}/tests/generated/test_paths.cpp.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/generated/test_paths.cpp
    INPUT ${CMAKE_BINARY_DIR}/tests/generated/test_paths.cpp.in)
  set(BRENVO_TEST_PATHS_SOURCE ${CMAKE_BINARY_DIR}/tests/generated/test_paths.cpp PARENT_SCOPE)
endfunction()
