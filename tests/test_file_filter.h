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
// defines none; with a shard (1-based index of count), every count-th of the
// file's tests from the index-th on, so that the shards of a file run each of
// its tests exactly once between them.
inline std::string filter_for_test_file(std::string_view file, int shard = 1, int shards = 1) {
    const auto base_name = [](std::string_view path) {
        const auto slash = path.find_last_of("/\\");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    std::string filter;
    int position = 0;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* info = suite->GetTestInfo(j);
            if (base_name(info->file()) != file) continue;
            if (position++ % shards != shard - 1) continue;
            if (!filter.empty()) filter += ':';
            filter.append(suite->name()).append(".").append(info->name());
        }
    }
    return filter;
}

// "I/N" with 1 <= I <= N: the shard and the count; false for anything else.
inline bool parse_test_shard(std::string_view text, int& shard, int& shards) {
    int values[2] = {0, 0};
    int at = 0;
    for (const char c : text) {
        if (c == '/' && at == 0) {
            at = 1;
        } else if (c >= '0' && c <= '9' && values[at] < 1000) {
            values[at] = values[at] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (at != 1 || values[0] < 1 || values[0] > values[1]) return false;
    shard = values[0];
    shards = values[1];
    return true;
}

// Call after InitGoogleMock. `--test_shard=I/N` narrows `--test_file` to its
// I-th of N shards (a slow file split into cases that run side by side).
// False (with a message) when a named file, or the shard of it, has no tests:
// a renamed or misspelled file must not pass by running nothing.
inline bool apply_test_file_flag(int argc, char** argv) {
    constexpr std::string_view file_flag = "--test_file=";
    constexpr std::string_view shard_flag = "--test_shard=";
    const char* file = nullptr;
    int shard = 1, shards = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, file_flag.size()) == file_flag) {
            file = argv[i] + file_flag.size();
        } else if (arg.substr(0, shard_flag.size()) == shard_flag &&
                   !parse_test_shard(arg.substr(shard_flag.size()), shard, shards)) {
            std::fprintf(stderr, "%s: expected --test_shard=I/N with 1 <= I <= N\n", argv[i]);
            return false;
        }
    }
    if (!file) {
        if (shards == 1) return true;
        std::fprintf(stderr, "--test_shard needs --test_file\n");
        return false;
    }
    const std::string filter = filter_for_test_file(file, shard, shards);
    if (filter.empty()) {
        std::fprintf(stderr, "no tests are defined in %s (shard %d of %d)\n", file, shard, shards);
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

}  // namespace brenvo::test
