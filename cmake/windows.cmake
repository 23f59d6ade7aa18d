# The Windows build, cross-compiled with cmake/mingw-w64.cmake: the platform
# layer over the Windows API and its tests, which run under Wine. Qt for
# Windows is not available here, so there is no window in this build.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# One self-contained executable per program: no runtime DLLs to ship beside it.
add_link_options(-static)

# nlohmann json is header-only: its headers from the host, and nothing else of
# the host's /usr/include.
set(BRENVO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${BRENVO_HOST_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${BRENVO_HOST_HEADERS}/nlohmann SYMBOLIC)
add_library(brenvo_json INTERFACE)
target_include_directories(brenvo_json SYSTEM INTERFACE ${BRENVO_HOST_HEADERS})

file(GLOB BRENVO_WIN_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/base/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)
add_library(brenvo_platform STATIC ${BRENVO_WIN_PLATFORM_SOURCES})
target_include_directories(brenvo_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(brenvo_platform PUBLIC brenvo_json Threads::Threads
  advapi32 shell32 shlwapi ole32 uuid user32 ws2_32 iphlpapi winhttp bcrypt crypt32 wintrust psapi ntdll)

if(BRENVO_BUILD_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built for this target.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # One program per test file; CTest starts each under Wine (the toolchain's
  # emulator). A test of the Windows layer lives in tests/win32/.
  file(GLOB BRENVO_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*_test.cpp)
  foreach(src ${BRENVO_WIN_TESTS})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${stem})
    add_executable(wintest_${name} ${src})
    target_include_directories(wintest_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(wintest_${name} PRIVATE brenvo_platform gmock_main)
    add_test(NAME win_${name} COMMAND wintest_${name} --gtest_brief=1)
    set_tests_properties(win_${name} PROPERTIES LABELS windows)
  endforeach()
endif()
