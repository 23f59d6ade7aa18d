# The program's version, from project(VERSION) alone, in one file of the
# build folder that defines what core/version.h declares. configure_file
# writes it only when its text changes, so a new version compiles this one
# file and links the programs again, and configuring again compiles nothing.
# The Windows version resource takes the version at configure time too
# (src/app/windows/brenvo.rc.in).
set(BRENVO_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/core/version.cpp)
configure_file(${CMAKE_SOURCE_DIR}/src/core/version.cpp.in ${BRENVO_VERSION_SOURCE} @ONLY)
target_sources(brenvo_core PRIVATE ${BRENVO_VERSION_SOURCE})
