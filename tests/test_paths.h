#pragma once
// Where the tests find their fixtures and the programs the build made. The
// values are this build folder's own, in one generated file (test_paths.cpp
// of the build folder), so that every test object is the same in any clone
// and the compiler cache serves it from there.
namespace test_paths {
extern const char* const fixtures_dir;     // tests/fixtures of the sources
extern const char* const binary_dir;       // the build folder's tests/
extern const char* const window_tsv;       // the window's names table
extern const char* const reg_export_tool;  // brenvo-reg ("" where not built)
extern const char* const executable;       // the brenvo program ("" where not built)
}  // namespace test_paths
