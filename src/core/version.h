#pragma once
// The program's version. It is written once, in project(VERSION) of the top
// CMakeLists.txt, which hands it to the compiler as BRENVO_VERSION and to the
// Windows version resource: the about text, the update dialog and the update
// check's comparison all read this constant, never the executable's file
// version.
namespace brenvo {

#ifndef BRENVO_VERSION
#error "BRENVO_VERSION is set by the build from project(VERSION)"
#endif
inline constexpr const char* kCurrentVersion = BRENVO_VERSION;

}  // namespace brenvo
