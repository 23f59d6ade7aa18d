// Paths in UTF-8 reach the Windows API intact, and a replaced file is either
// the old one or the new one.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"
#include "win_support.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

std::string read_all(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(WindowsText, Utf8PathsRoundTripThroughTheWideApi) {
    const std::string name = "\xe6\xb8\x85\xe7\x90\x86 caf\xc3\xa9 \xf0\x9f\x93\x81";  // 清理 café 📁
    const stdfs::path p = win::path_from_utf8(name);
    EXPECT_EQ(p.native(), L"\u6e05\u7406 caf\u00e9 \U0001F4C1");
    EXPECT_EQ(win::path_to_utf8(p), name);
    EXPECT_EQ(win::narrow(win::widen(name)), name);
}

TEST(WindowsFiles, ReplaceFileContentsIsAllOrNothing) {
    const test::WinTempDir tmp("brenvo-\xe6\x9b\xbf\xe6\x8d\xa2");  // brenvo-替换
    const stdfs::path& dir = tmp.path();
    const stdfs::path file = dir / L"\u8bbe\u7f6e.json";
    ASSERT_FALSE(fs::replace_file_contents(file, "first"));
    EXPECT_EQ(read_all(file), "first");
    ASSERT_FALSE(fs::replace_file_contents(file, std::string("second\0with nul", 15)));
    EXPECT_EQ(read_all(file), std::string("second\0with nul", 15));

    // A folder that does not exist: the system's error, nothing written.
    const auto missing = fs::replace_file_contents(dir / L"no-such" / L"x.json", "lost");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, oserr::kPathNotFound);

    // The target is a folder: the move fails, the temporary file is removed.
    stdfs::create_directories(dir / L"sub");
    EXPECT_TRUE(fs::replace_file_contents(dir / L"sub", "x"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u);  // the file and the folder, no temporary file left
}

}  // namespace
}  // namespace brenvo
