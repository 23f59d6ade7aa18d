#pragma once
// The program's version. It is written once, in project(VERSION) of the top
// CMakeLists.txt, which gives it to the one file that defines this constant
// (core/version.cpp.in, written into the build folder by cmake/version.cmake)
// and to the Windows version resource: the about text, the update dialog and
// the update check's comparison all read this constant, never the
// executable's file version. Defined there and not here, a new version
// compiles that file alone instead of every file that includes this header.
namespace brenvo {

extern const char* const kCurrentVersion;

}  // namespace brenvo
