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

    for (const stdfs::path& file : {copy, text, dir / L"missing.exe"}) {
        const SignatureCheck check = signature_verifier().verify(file);
        EXPECT_FALSE(check.trusted) << file;
        EXPECT_FALSE(check.error.empty()) << file;
        EXPECT_NE(check.error.find("(0x"), std::string::npos) << check.error;
        std::printf("%ls: %s\n", file.filename().c_str(), check.error.c_str());
    }
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

}  // namespace
}  // namespace brenvo
