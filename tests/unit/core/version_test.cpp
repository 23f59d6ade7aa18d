#include "core/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"
#include "test_paths.h"

namespace brenvo {
namespace {

// The version the program reports is the whole one that project(VERSION) of
// the top CMakeLists.txt names, as the sources write it: the update check
// compares every part of it.
TEST(Version, TheProgramReportsTheWholeVersionTheProjectNames) {
    const std::filesystem::path top =
        std::filesystem::path(test_paths::fixtures_dir).parent_path().parent_path();
    const std::string lists = test::read_file(top / "CMakeLists.txt");
    const std::string opening = "project(brenvo VERSION ";
    const std::size_t at = lists.find(opening);
    ASSERT_NE(at, std::string::npos) << "no " << opening << " in " << top / "CMakeLists.txt";
    const std::size_t from = at + opening.size();
    const std::string named = lists.substr(from, lists.find_first_of(" )", from) - from);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(std::string(kCurrentVersion), named);
}

}  // namespace
}  // namespace brenvo
