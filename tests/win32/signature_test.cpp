// The trust check of a downloaded installer on Windows: a file without a
// valid signature is never trusted, and says why.
#include "platform/signature.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

TEST(WindowsSignature, UnsignedFilesAreNotTrusted) {
    wchar_t base[MAX_PATH + 1];
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, base), 0u);
    const stdfs::path dir = stdfs::path(base) / L"brenvo-\u7b7e\u540d";  // brenvo-签名
    stdfs::create_directories(dir);

    // This test program itself is built unsigned; a text file has no
    // signature format at all; a missing file cannot be read.
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const stdfs::path copy = dir / L"\u5b89\u88c5\u5305.exe";  // 安装包.exe
    ASSERT_TRUE(::CopyFileW(self, copy.c_str(), FALSE));
    const stdfs::path text = dir / L"notes.txt";
    std::ofstream(text) << "not a program";

    struct Case {
        stdfs::path file;
        const char* reason;
    };
    // The system's codes: no signature in a program, a file of no signed
    // format, and a file that is not there.
    const Case cases[] = {
        {copy, "文件没有可验证的数字签名 (0x800B0100)"},
        {text, "(0x800B0003)"},
        {dir / L"missing.exe", "找不到文件"},
    };
    for (const Case& c : cases) {
        const SignatureCheck check = signature_verifier().verify(c.file);
        EXPECT_FALSE(check.trusted) << c.file;
        EXPECT_NE(check.error.find(c.reason), std::string::npos) << check.error;
    }
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

}  // namespace
}  // namespace brenvo
