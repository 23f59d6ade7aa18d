// The folders holding a folder as Windows holds them: the final path of the
// opened folder, whatever second name reached it (a subst drive, a link or a
// junction, a volume mounted on a folder), and each folder of that path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "win32/win_support.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

std::vector<std::string> ancestry_texts(const stdfs::path& p) {
    const std::optional<std::vector<fs::FileIdentity>> ids = fs::folder_ancestry(p);
    if (!ids) return {"none"};
    std::vector<std::string> out;
    for (const fs::FileIdentity& id : *ids)
        out.push_back(std::to_string(id.device) + ":" + std::to_string(id.inode));
    return out;
}

// The identity of each folder of the path as the raw API opens it, innermost first.
std::vector<std::string> raw_chain(stdfs::path p) {
    std::vector<std::string> out;
    for (;; p = p.parent_path()) {
        HANDLE h = ::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool ok = h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info);
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        out.push_back(ok ? std::to_string(info.dwVolumeSerialNumber) + ":" +
                               std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                                              info.nFileIndexLow)
                         : "unreadable " + test::utf8(p));
        if (p == p.root_path()) break;
    }
    return out;
}

TEST(WinFolderAncestry, EachFolderOfItsPathUpToTheDrive) {
    test::WinTempDir tmp("brenvo-ancestry-照片");
    const stdfs::path folder = tmp / "a" / "文档" / "Work";
    stdfs::create_directories(folder);
    const std::vector<std::string> chain = raw_chain(folder);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(ancestry_texts(folder), chain);
    EXPECT_EQ(ancestry_texts(stdfs::path(L"\\\\?\\" + folder.native())), chain);
    EXPECT_EQ(ancestry_texts(folder.root_path()), std::vector<std::string>{chain.back()});
    EXPECT_EQ(ancestry_texts(folder / "missing"), std::vector<std::string>{"none"});
}

std::vector<std::string> ancestry_texts(const stdfs::path& p, fs::IdentityMemo& known) {
    const std::optional<std::vector<fs::FileIdentity>> ids = fs::folder_ancestry(p, &known);
    if (!ids) return {"none"};
    std::vector<std::string> out;
    for (const fs::FileIdentity& id : *ids)
        out.push_back(std::to_string(id.device) + ":" + std::to_string(id.inode));
    return out;
}

// What a caller has read before (IdentityMemo) stands for the same folders:
// the chain is the one read without it; each identity the walk adds is kept
// under a name that leads to that very folder, so that a later read of the
// name finds what the file system would give (a folder whose name a plain
// path reads as a device, "NUL", included); and what is there already is
// taken, not read again. (A name ending in a dot is kept by its literal
// name alike, but Wine's final path drops the dot, and no ancestry of such
// a folder is read there at all.)
TEST(WinFolderAncestry, WhatACallerHasReadStandsForTheSameFolders) {
    test::WinTempDir tmp("brenvo-ancestry-known");
    const stdfs::path folder = tmp / "a" / "文档" / "Work";
    stdfs::create_directories(folder);
    // Made through the literal form: a plain path opens the device.
    const std::wstring device = L"\\\\?\\" + (tmp / "b" / "NUL").native();
    stdfs::create_directories(tmp / "b");
    ASSERT_TRUE(::CreateDirectoryW(device.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((device + L"\\inner").c_str(), nullptr));
    for (const stdfs::path& p : {folder, stdfs::path(device + L"\\inner")}) {
        SCOPED_TRACE(test::utf8(p));
        fs::IdentityMemo known;
        const std::vector<std::string> chain = ancestry_texts(p);
        ASSERT_GE(chain.size(), 4u);
        EXPECT_EQ(ancestry_texts(p, known), chain);
        EXPECT_GE(known.size(), chain.size());
        for (const auto& [name, id] : known) {
            const std::optional<fs::FileIdentity> read = fs::file_identity(name);
            ASSERT_TRUE(id && read) << test::utf8(name);
            EXPECT_EQ(*id, *read) << test::utf8(name);
        }
        // The folder above, as the caller has it: taken as it is.
        for (auto& [name, id] : known)
            if (std::to_string(id->device) + ":" + std::to_string(id->inode) == chain[1])
                id = fs::FileIdentity{7, 7};
        std::vector<std::string> taken = chain;
        taken[1] = "7:7";
        EXPECT_EQ(ancestry_texts(p, known), taken);
    }
}

// A drive letter standing for a folder (subst) names that folder: its
// ancestors are the folder's, not just the drive's root.
TEST(WinFolderAncestry, ASubstDriveIsTheFolderItStandsFor) {
    test::WinTempDir tmp("brenvo-ancestry-subst");
    const stdfs::path work = tmp / "Documents" / "Work";
    stdfs::create_directories(work);
    wchar_t letter = 0;
    for (wchar_t l = L'Q'; l <= L'Y' && !letter; ++l) {
        const std::wstring drive{l, L':'};
        wchar_t target[MAX_PATH];
        if (::QueryDosDeviceW(drive.c_str(), target, MAX_PATH) == 0 &&
            ::DefineDosDeviceW(0, drive.c_str(), work.c_str()))
            letter = l;
    }
    if (!letter) GTEST_SKIP() << "no drive letter could be made to stand for a folder";
    const std::wstring drive{letter, L':'};
    // Wine defines the name but opens nothing through it.
    const bool opens = ::GetFileAttributesW((drive + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::vector<std::string> through = ancestry_texts(drive + L"\\");
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), work.c_str());
    if (!opens) GTEST_SKIP() << "the drive letter made for a folder leads nowhere here";
    EXPECT_EQ(through, raw_chain(work));
}

// Wine shows a link of this machine as a reparse point: on a merged-/usr
// system Z:\bin leads to Z:\usr\bin, whose folders are its ancestors.
TEST(WinFolderAncestry, ALinkIsTheFolderItLeadsTo) {
    if (!test::under_wine()) GTEST_SKIP() << "Z:\\bin is Wine's";
    const DWORD attrs = ::GetFileAttributesW(L"Z:\\bin");
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no link at Z:\\bin here";
    EXPECT_EQ(ancestry_texts(L"Z:\\bin"), raw_chain(L"Z:\\usr\\bin"));
}

}  // namespace
}  // namespace brenvo
