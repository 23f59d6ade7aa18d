# The Windows build, cross-compiled with cmake/mingw-w64.cmake: the platform
# layer over the Windows API and its tests, which run under Wine. The window
# (brenvo.exe) is built when BRENVO_QT_WIN names a Qt for Windows made by
# scripts/windows_qt.sh; without it the build is Qt-free.
include(${CMAKE_SOURCE_DIR}/cmake/warnings.cmake)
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

# The Qt-free program, one library per layer as in the Linux build
# (cmake/layers.cmake): the platform layer over the Windows API, the window's
# port (generated from its contract), the core, the system services and the
# backend.
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)
brenvo_layer(base LINKS brenvo_json)
file(GLOB BRENVO_WIN_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)
brenvo_layer(platform SOURCES ${BRENVO_WIN_PLATFORM_SOURCES} LINKS Threads::Threads
  advapi32 shell32 shlwapi ole32 uuid user32 gdi32 ws2_32 iphlpapi winhttp bcrypt crypt32 wintrust psapi ntdll dwmapi)
add_subdirectory(${CMAKE_SOURCE_DIR}/src/window ${CMAKE_BINARY_DIR}/src/window)
brenvo_layer(core)
brenvo_layer(system)
brenvo_backend_layers()
# The program's version, in the one file of the core that defines it.
include(${CMAKE_SOURCE_DIR}/cmake/version.cmake)

# What the program's version information names (src/app/windows/brenvo.rc.in).
set(BRENVO_PRODUCT_NAME "Brenvo" CACHE STRING "Product name in brenvo.exe's version information")
set(BRENVO_COMPANY_NAME "Brenvo" CACHE STRING "Company name in brenvo.exe's version information")
foreach(text BRENVO_PRODUCT_NAME BRENVO_COMPANY_NAME)
  if(${text} STREQUAL "" OR ${text} MATCHES "[\"\\<>&]")
    message(FATAL_ERROR "${text} must be a plain text without quotes, backslashes, <, > or &, got '${${text}}'")
  endif()
endforeach()

set(BRENVO_QT_WIN "" CACHE PATH "Qt for Windows from scripts/windows_qt.sh (host/ and win/ inside); empty: no window")
if(BRENVO_QT_WIN AND NOT EXISTS ${BRENVO_QT_WIN}/brenvo-qt-stamp)
  message(WARNING "BRENVO_QT_WIN=${BRENVO_QT_WIN} holds no finished build of scripts/windows_qt.sh: no window")
elseif(BRENVO_QT_WIN)
  # Qt's tools run here (host/); its libraries are for the target (win/).
  set(QT_HOST_PATH ${BRENVO_QT_WIN}/host CACHE PATH "" FORCE)
  set(QT_HOST_PATH_CMAKE_DIR ${BRENVO_QT_WIN}/host/lib/cmake CACHE PATH "" FORCE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BRENVO_QT_WIN}/win)
  list(APPEND CMAKE_PREFIX_PATH ${BRENVO_QT_WIN}/win)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Qml Quick QuickControls2)
  # Qt for Windows is compiled with the stack protector; its static libraries
  # do not name the runtime that comes with it, so it ends every link line.
  string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lssp")
  qt_standard_project_setup()
  add_subdirectory(${CMAKE_SOURCE_DIR}/src/platform/qt ${CMAKE_BINARY_DIR}/src/platform/qt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/ui ${CMAKE_BINARY_DIR}/ui)
  add_subdirectory(${CMAKE_SOURCE_DIR}/src/app ${CMAKE_BINARY_DIR}/src/app)
  add_subdirectory(${CMAKE_SOURCE_DIR}/src/app/windows ${CMAKE_BINARY_DIR}/src/app/windows)
  # What the system and the shell read from brenvo.exe without starting it,
  # checked under Wine by tests/wine/brenvo_exe_test.sh against these settings.
  add_executable(exe_resources_check ${CMAKE_SOURCE_DIR}/tests/wine/exe_resources_check.cpp)
  set_target_properties(exe_resources_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-tools)
  target_compile_definitions(exe_resources_check PRIVATE
    BRENVO_PRODUCT_NAME="${BRENVO_PRODUCT_NAME}" BRENVO_COMPANY_NAME="${BRENVO_COMPANY_NAME}")
  # The version the program reports, from the core's one file that defines it.
  target_link_libraries(exe_resources_check PRIVATE brenvo_core version shell32 user32 gdi32)
endif()

if(BRENVO_BUILD_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built for this target.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The Windows layer's tests in one program, the unit tests in another, so
  # each library is linked once; CTest starts each file's tests under Wine
  # (the toolchain's emulator) as a case of its own: `--test_file` picks the
  # tests a source file defines. A test of the Windows layer lives in
  # tests/win32/.
  file(GLOB BRENVO_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*_test.cpp)
  add_executable(win_tests ${BRENVO_WIN_TESTS} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  target_include_directories(win_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # The backend too, for the readers of files the system itself writes
  # (shortcuts saved by the shell), checked against the system's own reading.
  target_link_libraries(win_tests PRIVATE brenvo_backend brenvo_platform gmock)
  brenvo_batch_sources(win_tests)
  foreach(src ${BRENVO_WIN_TESTS})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${stem})
    add_test(NAME win_${name} COMMAND win_tests --test_file=${stem}.cpp --gtest_brief=1)
    set_tests_properties(win_${name} PROPERTIES LABELS windows)
  endforeach()

  # The unit tests, built for Windows and run under Wine. A test of the Linux
  # stand-ins (the registry store file, the stand-in programs, /proc and /sys)
  # is registered with the label linux_only and disabled, so a run lists it as
  # not run instead of dropping it silently.
  file(GLOB BRENVO_WIN_FAKE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fakes/*.cpp)
  # The loopback TLS server is built on the host's OpenSSL, which has no
  # build for this target; the Windows layer's own tests have their own server.
  list(REMOVE_ITEM BRENVO_WIN_FAKE_SOURCES
    ${CMAKE_SOURCE_DIR}/tests/fakes/local_https_server.cpp)
  # The sample profile fills this machine's registry store file; the profile
  # layout (folders and the environment table only) serves the tests here too.
  list(REMOVE_ITEM BRENVO_WIN_FAKE_SOURCES
    ${CMAKE_SOURCE_DIR}/tests/fakes/sample_profile.cpp)
  set(BRENVO_REG_EXPORT_TOOL "")
  set(BRENVO_EXECUTABLE "")
  include(${CMAKE_SOURCE_DIR}/cmake/test_paths.cmake)
  brenvo_generate_test_paths(${CMAKE_SOURCE_DIR}/tests/fixtures ${CMAKE_BINARY_DIR}/tests)
  add_library(brenvo_test_support STATIC ${BRENVO_WIN_FAKE_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support.cpp
    ${BRENVO_TEST_PATHS_SOURCE})
  target_include_directories(brenvo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(brenvo_test_support PUBLIC brenvo_backend gmock)
  brenvo_batch_sources(brenvo_test_support)

  # Small helper programs the tests start as child processes, where
  # test_tool() looks for them.
  file(GLOB BRENVO_WIN_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/child_programs/*.cpp)
  set(BRENVO_WIN_TEST_TOOL_TARGETS)
  foreach(src ${BRENVO_WIN_TEST_TOOLS})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/child_programs)
    target_link_libraries(${stem} PRIVATE brenvo_json shell32)
    list(APPEND BRENVO_WIN_TEST_TOOL_TARGETS ${stem})
  endforeach()
  # The uninstaller fixture removes its entry from the registry.
  target_link_libraries(fake_uninstaller PRIVATE brenvo_backend)
  # The helper modes, started through "runas" where no window program is built.
  target_link_libraries(elevated_helper PRIVATE brenvo_backend)

  # Every unit test file runs under Wine too, but for these, which test the
  # Linux stand-ins or need what the Windows build lacks; each entry is the
  # file's name without _test.cpp, with why.
  set(BRENVO_LINUX_ONLY_UNIT_TESTS
    deep_json               # its deep files include the registry store file and environment.json, Linux stand-ins
    http                    # the libcurl client and a loopback HTTPS server on the host's OpenSSL
    known_folders_linux     # the XDG user folders and the Linux table of the Windows environment
    maker_service_exchange  # a loopback HTTPS server on the host's OpenSSL
    memory_release_linux    # the kernel's drop_caches file and /proc
    quarantine_kill         # a child process killed at each step of a move (fork and SIGKILL)
    registry                # the registry store file
    registry_clean_batch    # the registry store file, with brenvo-reg as reg.exe
    registry_import         # the .reg import into the registry store file
    shared_library          # libcurl and libcrypto opened at first use, and the program's ELF links
    startup_batch           # the registry store file
    system_status_linux     # /proc
    update_download         # a loopback HTTPS server on the host's OpenSSL
    win_env_file            # environment.json, the Linux stand-in of the Windows environment
    )
  # A process start under Wine costs far more than on Linux, and so does a
  # file's identity (a call to Wine's server): these files start the most
  # programs or read the most folders (name:seconds each takes alone:shards).
  # Each shard is a case of its own, so a file's share runs side by side; and
  # the slow ones go first (CTest's COST), so that a fresh build folder, which
  # has no timings of an earlier run for CTest to order by, does not end on
  # one of them running alone.
  foreach(slow fixed_tables:33:4 startup_exchange:31:2 dns_switch:14:2 network_diagnosis:13:2 repairs:13:2
      protected_locations:12:4 tools:8:1 junk:6:1 uninstall:5:1)
    string(REPLACE ":" ";" slow ${slow})
    list(GET slow 0 name)
    list(GET slow 1 BRENVO_WIN_COST_${name})
    list(GET slow 2 BRENVO_WIN_SHARDS_${name})
  endforeach()
  file(GLOB_RECURSE BRENVO_ALL_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
  set(BRENVO_WIN_UNIT_TEST_SOURCES)
  set(BRENVO_LINUX_ONLY_FOUND)
  foreach(src ${BRENVO_ALL_UNIT_TESTS})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${stem})
    if(NOT name IN_LIST BRENVO_LINUX_ONLY_UNIT_TESTS)
      list(APPEND BRENVO_WIN_UNIT_TEST_SOURCES ${src})
      set(shards 1)
      if(DEFINED BRENVO_WIN_SHARDS_${name})
        set(shards ${BRENVO_WIN_SHARDS_${name}})
      endif()
      # The first shard keeps the file's own name, the others add their number.
      foreach(shard RANGE 1 ${shards})
        set(case unit_${name})
        set(shard_option)
        if(shards GREATER 1)
          set(shard_option --test_shard=${shard}/${shards})
          if(shard GREATER 1)
            set(case unit_${name}_${shard})
          endif()
        endif()
        add_test(NAME ${case} COMMAND unit_tests --test_file=${stem}.cpp ${shard_option} --gtest_brief=1)
        set_tests_properties(${case} PROPERTIES LABELS unit)
        if(DEFINED BRENVO_WIN_COST_${name})
          set_tests_properties(${case} PROPERTIES COST ${BRENVO_WIN_COST_${name}})
        endif()
      endforeach()
    else()
      list(APPEND BRENVO_LINUX_ONLY_FOUND ${name})
      add_test(NAME unit_${name} COMMAND ${CMAKE_COMMAND} -E false)
      set_tests_properties(unit_${name} PROPERTIES LABELS linux_only DISABLED TRUE)
    endif()
  endforeach()
  # An entry whose file is gone or renamed would keep nothing off Wine.
  foreach(name ${BRENVO_LINUX_ONLY_UNIT_TESTS})
    if(NOT name IN_LIST BRENVO_LINUX_ONLY_FOUND)
      message(FATAL_ERROR "BRENVO_LINUX_ONLY_UNIT_TESTS: no unit test file ${name}_test.cpp")
    endif()
  endforeach()
  add_executable(unit_tests ${BRENVO_WIN_UNIT_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  target_link_libraries(unit_tests PRIVATE brenvo_test_support)
  brenvo_batch_sources(unit_tests)
  # The junk walk on a volume mounted on a folder, which Wine shows for a
  # Linux mount: in a private mount namespace with a Wine prefix of its own.
  add_test(NAME wine_mount_point COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/mount_point_test.sh
    $<TARGET_FILE:unit_tests>)
  set_tests_properties(wine_mount_point PROPERTIES LABELS windows SKIP_RETURN_CODE 77)
  # Tests start these programs as children: building the tests builds them.
  brenvo_test_starts(unit_tests ${BRENVO_WIN_TEST_TOOL_TARGETS})
  # The test code itself without optimisation, as in the Linux build.
  foreach(target win_tests brenvo_test_support unit_tests)
    target_compile_options(${target} PRIVATE -O0)
  endforeach()
endif()
