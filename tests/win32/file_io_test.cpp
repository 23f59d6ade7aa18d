// Whole-file reads and writes of the Windows layer: the create modes, the
// replacing rename, and a reader that holds the file while it is replaced.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    FileIo() {
        wchar_t base[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
        EXPECT_GT(n, 0u);
        dir = stdfs::path(base) / (L"brenvo-file-io-" + std::to_wstring(::GetCurrentProcessId()));
        stdfs::remove_all(dir, ec);
        stdfs::create_directories(dir);
    }
    ~FileIo() override { stdfs::remove_all(dir, ec); }
    std::string read(const stdfs::path& p) {
        const fs::WholeFileRead r = fs::read_whole_file(p, 1u << 20);
        EXPECT_TRUE(r.bytes) << r.error.text();
        return r.bytes.value_or("");
    }
    std::error_code ec;
    stdfs::path dir;
};

TEST_F(FileIo, CreateModesAndTheirRefusals) {
    const stdfs::path f = dir / win::path_from_utf8("\xe8\xae\xbe\xe7\xbd\xae.json");  // 设置.json
    ASSERT_FALSE(fs::write_whole_file(f, "one", fs::FileWrite::CreateNew));
    EXPECT_EQ(read(f), "one");
    const auto taken = fs::write_whole_file(f, "two", fs::FileWrite::CreateNew);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->code, ERROR_FILE_EXISTS);
    EXPECT_EQ(read(f), "one");

    // Truncated, never appended to; and an empty write empties the file.
    ASSERT_FALSE(fs::write_whole_file(f, "3", fs::FileWrite::TruncateNoLink));
    EXPECT_EQ(read(f), "3");
    ASSERT_FALSE(fs::write_whole_file(f, "", fs::FileWrite::Truncate));
    EXPECT_EQ(read(f), "");
    ASSERT_FALSE(fs::write_whole_file(dir / L"new", std::string("a\0b", 3), fs::FileWrite::TruncateNoLink));
    EXPECT_EQ(read(dir / L"new"), std::string("a\0b", 3));

    // A folder at the name is not written through in any mode.
    stdfs::create_directories(dir / L"sub");
    for (fs::FileWrite mode :
         {fs::FileWrite::Truncate, fs::FileWrite::TruncateNoLink, fs::FileWrite::CreateNew})
        EXPECT_TRUE(fs::write_whole_file(dir / L"sub", "x", mode));
    EXPECT_TRUE(stdfs::is_directory(dir / L"sub"));
    // No folder to write in: nothing is created.
    EXPECT_TRUE(fs::write_whole_file(dir / L"missing" / L"f", "x", fs::FileWrite::CreateNew));
    EXPECT_FALSE(stdfs::exists(dir / L"missing"));
}

TEST_F(FileIo, ReadFailuresCarryTheSystemCode) {
    const fs::WholeFileRead missing = fs::read_whole_file(dir / L"nothing", 10);
    EXPECT_FALSE(missing.bytes);
    EXPECT_EQ(missing.error.code, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::read_whole_file(dir, 10).bytes);  // a folder is not a file
}

// A whole file is read to its bound and no further: one larger is damaged.
TEST_F(FileIo, ReadsStopAtTheirBound) {
    const stdfs::path f = dir / L"ten";
    ASSERT_FALSE(fs::write_whole_file(f, "0123456789", fs::FileWrite::CreateNew));
    EXPECT_EQ(fs::read_whole_file(f, 10).bytes, "0123456789");
    const fs::WholeFileRead past = fs::read_whole_file(f, 9);
    EXPECT_FALSE(past.bytes);
    EXPECT_EQ(past.error.code, ERROR_FILE_CORRUPT);
}

// The entries of a held folder are read and replaced through the folder's
// handle: here the entry's path names another folder, as the folder's path
// would after it was renamed and a junction put in its place, and nothing
// goes there. A name that is no single entry, a folder and a reparse point
// at the name are refused; a file past its bound is damaged.
TEST_F(FileIo, EntriesOfAHeldFolderAreOpenedByItsHandle) {
    const fs::NoLinkDir held(dir / L"held", dir, true);
    ASSERT_TRUE(held.ok());
    const fs::NoLinkDir elsewhere(dir / L"elsewhere", dir, true);
    ASSERT_TRUE(elsewhere.ok());
    ASSERT_FALSE(fs::write_whole_file(dir / L"held" / L"r.json", "mine", fs::FileWrite::CreateNew));
    ASSERT_FALSE(fs::write_whole_file(dir / L"elsewhere" / L"r.json", "theirs", fs::FileWrite::CreateNew));
    stdfs::create_directories(dir / L"held" / L"sub");
    // The entry of the held folder, named by the other folder's path.
    auto swapped = [&](const std::string& name) {
        fs::HeldEntry e = held.entry(name);
        e.path = win::path_to_utf8(dir / L"elsewhere" / win::path_from_utf8(name));
        return e;
    };

    EXPECT_EQ(fs::read_whole_file(swapped("r.json").ref(), 4).bytes, "mine");
    EXPECT_EQ(fs::read_whole_file(swapped("r.json").ref(), 3).error.code, ERROR_FILE_CORRUPT);
    EXPECT_EQ(fs::read_whole_file(swapped("none").ref(), 4).error.code, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::read_whole_file(swapped("sub").ref(), 4).bytes);
    for (const char* name : {"..\\r.json", "sub\\x", "r.json:stream", "", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::read_whole_file(held.entry(name).ref(), 4).error.code, ERROR_INVALID_NAME);
        EXPECT_EQ(fs::replace_file_contents(held.entry(name).ref(), "x").value_or(OsError{}).code,
                  ERROR_INVALID_NAME);
    }

    EXPECT_FALSE(fs::replace_file_contents(swapped("r.json").ref(), "new"));
    EXPECT_FALSE(fs::replace_file_contents(swapped("w.json").ref(), "made"));
    EXPECT_EQ(read(dir / L"held" / L"r.json"), "new");
    EXPECT_EQ(read(dir / L"held" / L"w.json"), "made");
    EXPECT_EQ(read(dir / L"elsewhere" / L"r.json"), "theirs");
    EXPECT_FALSE(stdfs::exists(dir / L"elsewhere" / L"w.json"));
    // A folder at the name is not replaced, and the temporary file goes.
    EXPECT_TRUE(fs::replace_file_contents(swapped("sub").ref(), "x"));
    std::vector<std::wstring> names;
    for (const auto& e : stdfs::directory_iterator(dir / L"held"))
        names.push_back(e.path().filename().native());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"r.json", L"sub", L"w.json"}));

    // Wine shows a Unix link to a folder as a reparse point (one to a file
    // it does not); on a merged-/usr system, /bin is one.
    const DWORD attrs = ::GetFileAttributesW(L"Z:\\bin");
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    const fs::NoLinkDir root(L"Z:\\", L"Z:\\", false);
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(fs::read_whole_file(root.entry("bin").ref(), 1u << 20).error.code, ERROR_CANT_ACCESS_FILE);
}

TEST_F(FileIo, RenameReplacesOnceNoReaderHoldsTheFile) {
    const stdfs::path target = dir / L"settings.json", temp = dir / L"settings.json.tmp";
    ASSERT_FALSE(fs::write_whole_file(target, "old", fs::FileWrite::CreateNew));
    // An open file cannot be replaced, whatever sharing its reader allows:
    // the refusal is one worth trying again.
    for (const DWORD share :
         {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        ASSERT_FALSE(fs::write_whole_file(temp, "new", fs::FileWrite::Truncate));
        const HANDLE holder = ::CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const auto refused = fs::rename_replacing(temp, target);
        ::CloseHandle(holder);
        if (!refused) {  // a system that lets the rename go ahead under the reader
            EXPECT_EQ(read(target), "new");
            continue;
        }
        EXPECT_TRUE(fs::may_pass_when_retried(*refused)) << refused->text();
        EXPECT_EQ(read(target), "old");
        ASSERT_FALSE(fs::rename_replacing(temp, target));
        EXPECT_EQ(read(target), "new");
        EXPECT_FALSE(stdfs::exists(temp));
        ASSERT_FALSE(fs::write_whole_file(target, "old", fs::FileWrite::Truncate));
    }
    // A source that is gone fails, and not as one to try again.
    const auto gone = fs::rename_replacing(dir / L"gone", target);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(fs::may_pass_when_retried(*gone));
    EXPECT_FALSE(fs::may_pass_when_retried(OsError{ERROR_DISK_FULL}));
}

}  // namespace
}  // namespace brenvo
