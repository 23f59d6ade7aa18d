// Libraries opened at their first use instead of with the program.
#include "platform/linux/shared_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "test_paths.h"

namespace brenvo {
namespace {

TEST(SharedLibraryTest, BindsWhatTheLibraryHasAndNamesWhatIsMissing) {
    using Strlen = std::size_t (*)(const char*);
    struct Case {
        const char* soname;
        const char* function;
        bool found;
        const char* said;  // in the error when not found
    };
    const Case cases[] = {
        {"libc.so.6", "strlen", true, ""},
        {"libc.so.6", "brenvo_no_such_function", false, "brenvo_no_such_function"},
        {"libbrenvo-no-such-library.so.9", "strlen", false, "libbrenvo-no-such-library.so.9"},
    };
    for (const Case& c : cases) {
        SharedLibrary lib(c.soname);
        Strlen f = reinterpret_cast<Strlen>(&std::strlen);  // overwritten either way
        lib.bind(f, c.function);
        if (c.found) {
            ASSERT_NE(f, nullptr) << c.soname << " " << c.function;
            EXPECT_EQ(f("brenvo"), 6u);
            EXPECT_EQ(lib.error(), "");
        } else {
            EXPECT_EQ(f, nullptr) << c.soname << " " << c.function;
            EXPECT_NE(lib.error().find(c.said), std::string::npos) << lib.error();
        }
    }
}

// libcurl and libcrypto, with the dozen libraries they need, are loaded by
// the first request and the first hash, not by every start of the window.
TEST(SharedLibraryTest, TheProgramIsNotLinkedToLibcurlOrLibcrypto) {
    const std::string exe = test_paths::executable;
    if (exe.empty()) GTEST_SKIP() << "the program is not built here";
    FILE* p = popen(("readelf -d '" + exe + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string needed, line;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        line = buf;
        if (line.find("(NEEDED)") != std::string::npos) needed += line;
    }
    ASSERT_EQ(pclose(p), 0) << needed;
    ASSERT_NE(needed.find("libQt6Core"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libcurl"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libcrypto"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libssl"), std::string::npos) << needed;
}

}  // namespace
}  // namespace brenvo
