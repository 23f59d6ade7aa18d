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

# brenvo_test_starts(TARGET PROGRAM...): the programs a test program starts
# as children, built before it is linked. add_dependencies would hold back
# every compile of TARGET until they are linked, and they link the whole
# backend (and the window, the whole UI).
function(brenvo_test_starts target)
  foreach(program ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()
