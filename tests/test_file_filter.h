#pragma once
// `--test_file=NAME` for the test programs that hold many test files: runs
// only the tests defined in the source file NAME (e.g. junk_test.cpp), so one
// program can still be run and reported file by file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace brenvo::test {

// The filter that selects every test of one source file, or "" when the file
// defines none.
inline std::string filter_for_test_file(std::string_view file) {
    const auto base_name = [](std::string_view path) {
        const auto slash = path.find_last_of("/\\");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    std::string filter;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* info = suite->GetTestInfo(j);
            if (base_name(info->file()) != file) continue;
            if (!filter.empty()) filter += ':';
            filter.append(suite->name()).append(".").append(info->name());
        }
    }
    return filter;
}

// Call after InitGoogleMock. False (with a message) when a named file defines
// no tests: a renamed or misspelled file must not pass by running nothing.
inline bool apply_test_file_flag(int argc, char** argv) {
    constexpr std::string_view flag = "--test_file=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, flag.size()) != flag) continue;
        const std::string filter = filter_for_test_file(arg.substr(flag.size()));
        if (filter.empty()) {
            std::fprintf(stderr, "no tests are defined in %s\n", argv[i] + flag.size());
            return false;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return true;
}

}  // namespace brenvo::test
