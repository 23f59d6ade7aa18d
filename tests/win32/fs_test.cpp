// The file layer on Windows file-system semantics: nothing is ever replaced,
// the copy fallback is all or nothing, refusals carry the system's codes,
// links are not followed and UTF-8 names reach the disk intact.
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
// after windows.h, which they need
#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/dir_walk.h"
#include "platform/os_error.h"
#include "win32/win_support.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;
using test::raw_attributes;
using test::raw_exists;
using test::raw_names;
using test::raw_read;
using test::raw_write;
using test::utf8;

// 清理 (clean up), 垃圾 (junk), 文件 (file), 回收 (recycle)
const std::string kClean = "\xe6\xb8\x85\xe7\x90\x86";
const std::string kJunk = "\xe5\x9e\x83\xe5\x9c\xbe";
const std::string kFile = "\xe6\x96\x87\xe4\xbb\xb6";
const std::string kRecycle = "\xe5\x9b\x9e\xe6\x94\xb6";

template <class Op>
auto on_entry(const stdfs::path& p, Op op) {
    fs::ParentDir dir(p);
    EXPECT_FALSE(dir.error()) << utf8(p);
    EXPECT_EQ(dir.entry().dir_fd, -1);
    return op(dir.entry());
}
std::optional<OsError> rename_at(const stdfs::path& from, const stdfs::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::rename_no_replace(e, to); });
}
std::optional<OsError> copy_at(const stdfs::path& from, const stdfs::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::copy_file_no_replace(e, to); });
}
fs::MoveResult move_at(const stdfs::path& from, const stdfs::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::move_file_no_replace(e, to); });
}
std::optional<OsError> remove_at(const stdfs::path& p) {
    return on_entry(p, [](const fs::EntryRef& e) { return fs::remove_file(e); });
}

template <class Set>
fs::FsFaults faults_with(Set set) {
    fs::FsFaults f;
    set(f);
    return f;
}

int code_of(const std::optional<OsError>& e) {
    return e ? e->code : 0;
}

class WinFsTest : public ::testing::Test {
protected:
    void TearDown() override {
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
    }
    void install(const fs::FsFaults& f) { fs::set_fs_faults_for_testing(&f); }
    test::WinTempDir tmp{"brenvo-fs-" + kClean};
};

TEST_F(WinFsTest, RenameNeverReplacesAnExistingFile) {
    const stdfs::path a = tmp / (kJunk + ".log"), b = tmp / (kFile + ".log"), c = tmp / (kRecycle + ".log");
    raw_write(a, "new");
    raw_write(b, "old");
    const auto err = rename_at(a, b);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->code == oserr::kAlreadyExists || err->code == oserr::kFileExists) << err->code;
    EXPECT_EQ(raw_read(a), "new");
    EXPECT_EQ(raw_read(b), "old");

    EXPECT_FALSE(rename_at(a, c));
    EXPECT_FALSE(raw_exists(a));
    EXPECT_EQ(raw_read(c), "new");
    // The path-named form as well.
    EXPECT_EQ(code_of(fs::rename_no_replace(c, b)), err->code);
    EXPECT_EQ(raw_read(b), "old");
}

TEST_F(WinFsTest, MoveAcrossVolumesCopiesThenRemovesTheSource) {
    ASSERT_FALSE(fs::create_directories(tmp / (kJunk + "/src")));
    ASSERT_FALSE(fs::create_directories(tmp / (kRecycle + "/dst")));
    const stdfs::path src = tmp / (kJunk + "/src/" + kFile + ".bin");
    const stdfs::path dst = tmp / (kRecycle + "/dst/" + kFile + ".bin");
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    raw_write(src, bytes);
    ASSERT_TRUE(::SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_READONLY));

    install(faults_with([](fs::FsFaults& f) { f.exdev_renames = 1; }));
    const fs::MoveResult r = move_at(src, dst);
    EXPECT_FALSE(r.error) << code_of(r.error);
    EXPECT_EQ(code_of(r.rename_error), oserr::kNotSameDevice);  // the copy was taken
    EXPECT_FALSE(r.copy_failed);
    EXPECT_FALSE(r.source_not_removed);
    // A read-only source goes as unlink would take it, and its copy keeps the mark.
    EXPECT_FALSE(raw_exists(src));
    EXPECT_TRUE(raw_read(dst) == bytes);
    EXPECT_TRUE(raw_attributes(dst) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(raw_names(dst.parent_path()), std::vector<std::string>{kFile + ".bin"});  // no temporary left
    ::SetFileAttributesW(dst.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WinFsTest, FailedCopyLeavesNoPartialFileAndTheSourceIntact) {
    ASSERT_FALSE(fs::create_directories(tmp / "dst"));
    const stdfs::path src = tmp / (kFile + ".bin");
    const std::string bytes(3 << 20, 'y');
    raw_write(src, bytes);
    install(faults_with([](fs::FsFaults& f) {
        f.exdev_renames = 1;
        f.copy_fails_after_bytes = 70000;
    }));
    const fs::MoveResult r = move_at(src, tmp / ("dst/" + kFile + ".bin"));
    EXPECT_EQ(code_of(r.error), oserr::kDiskFull);
    EXPECT_TRUE(r.copy_failed);
    EXPECT_TRUE(raw_names(tmp / "dst").empty());
    EXPECT_TRUE(raw_read(src) == bytes);  // not printed: megabytes
}

// The system's codes for a taken name and a vanished source are the ones
// the move reads as "no copy": trying one would be wrong or pointless.
TEST_F(WinFsTest, AMoveNamesNoCopyFallbackForATakenNameOrAVanishedSource) {
    raw_write(tmp / "a", "new");
    raw_write(tmp / "b", "old");
    const fs::MoveResult taken = move_at(tmp / "a", tmp / "b");
    EXPECT_TRUE(taken.error);
    EXPECT_FALSE(taken.rename_error);
    EXPECT_EQ(raw_read(tmp / "b"), "old");
    fs::ParentDir dir(tmp / "a");
    ASSERT_TRUE(::DeleteFileW((tmp / "a").c_str()));
    const fs::MoveResult gone = fs::move_file_no_replace(dir.entry(), tmp / "c");
    EXPECT_EQ(code_of(gone.error), oserr::kFileNotFound);
    EXPECT_FALSE(gone.rename_error);
    EXPECT_EQ(raw_names(tmp.path()), std::vector<std::string>{"b"});
}

// Another program takes the file away between the failed rename and the
// copy: the copy reports it gone and leaves nothing behind.
TEST_F(WinFsTest, ASourceGoneBeforeTheCopyLeavesNothing) {
    ASSERT_FALSE(fs::create_directories(tmp / "dst"));
    const stdfs::path src = tmp / kFile;
    raw_write(src, "data");
    std::vector<fs::FsStep> steps;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        steps.push_back(at);
        EXPECT_EQ(path, utf8(src));
        if (at == fs::FsStep::BeforeCopyOpen) {
            EXPECT_TRUE(::DeleteFileW(src.c_str()));
        }
    });
    install(faults_with([](fs::FsFaults& f) { f.exdev_renames = 1; }));
    const fs::MoveResult r = move_at(src, tmp / ("dst/" + kFile));
    EXPECT_EQ(steps, (std::vector<fs::FsStep>{fs::FsStep::BeforeMove, fs::FsStep::BeforeCopyOpen}));
    EXPECT_EQ(code_of(r.rename_error), oserr::kNotSameDevice);
    EXPECT_TRUE(r.copy_failed);
    EXPECT_EQ(code_of(r.error), oserr::kFileNotFound);
    EXPECT_TRUE(raw_names(tmp / "dst").empty());
}

TEST_F(WinFsTest, CopyRefusesATakenNameAndWhatIsNotAFile) {
    raw_write(tmp / "a", "new");
    raw_write(tmp / "b", "old");
    EXPECT_EQ(code_of(copy_at(tmp / "a", tmp / "b")), oserr::kAlreadyExists);
    EXPECT_EQ(raw_read(tmp / "b"), "old");
    ASSERT_TRUE(::CreateDirectoryW((tmp / "d").c_str(), nullptr));
    EXPECT_EQ(code_of(copy_at(tmp / "d", tmp / "e")), oserr::kAccessDenied);
    EXPECT_EQ(raw_names(tmp.path()), (std::vector<std::string>{"a", "b", "d"}));
}

// Held open by the test with no sharing at all, as another program may
// hold a file: the system's own sharing violation, and nothing changes.
TEST_F(WinFsTest, AFileHeldWithoutSharingKeepsItsPlace) {
    const stdfs::path f = tmp / (kJunk + ".tmp");
    raw_write(f, "held");
    HANDLE h = ::CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(code_of(rename_at(f, tmp / "g")), oserr::kSharingViolation);
    EXPECT_EQ(code_of(remove_at(f)), oserr::kSharingViolation);
    const fs::MoveResult r = move_at(f, tmp / "g");
    EXPECT_EQ(code_of(r.rename_error), oserr::kSharingViolation);
    EXPECT_TRUE(r.copy_failed);
    EXPECT_EQ(code_of(r.error), oserr::kSharingViolation);
    ::CloseHandle(h);
    EXPECT_EQ(raw_read(f), "held");
    EXPECT_EQ(raw_names(tmp.path()), std::vector<std::string>{kJunk + ".tmp"});
}

TEST_F(WinFsTest, InjectedRefusalsCarryTheirCodes) {
    const stdfs::path f = tmp / (kFile + ".dat"), d = tmp / kJunk, ro = tmp / kRecycle;
    raw_write(f, "data");
    ASSERT_TRUE(::CreateDirectoryW(d.c_str(), nullptr));
    install(faults_with([&](fs::FsFaults& x) {
        x.unreadable = {utf8(f), utf8(d)};
        x.locked = {utf8(f)};
        x.uncreatable = {utf8(ro)};
    }));
    EXPECT_EQ(code_of(fs::file_info(f, true).error), oserr::kAccessDenied);
    EXPECT_EQ(code_of(copy_at(f, tmp / "g")), oserr::kAccessDenied);
    EXPECT_EQ(code_of(fs::list_directory(d).error), oserr::kAccessDenied);
    EXPECT_EQ(code_of(fs::create_directories(ro / "x" / "y")), oserr::kAccessDenied);
    EXPECT_EQ(code_of(rename_at(f, tmp / "g")), oserr::kSharingViolation);
    EXPECT_EQ(code_of(remove_at(f)), oserr::kSharingViolation);
    EXPECT_EQ(code_of(fs::append_to_file(f, "more")), oserr::kSharingViolation);
    EXPECT_EQ(raw_read(f), "data");
    EXPECT_EQ(raw_names(tmp.path()), (std::vector<std::string>{kJunk, kFile + ".dat"}));

    // Locked but readable: copied, the source's removal then fails, and the
    // copy is taken back.
    install(faults_with([&](fs::FsFaults& x) { x.locked = {utf8(f)}; }));
    const fs::MoveResult r = move_at(f, tmp / "g");
    EXPECT_EQ(code_of(r.error), oserr::kSharingViolation);
    EXPECT_TRUE(r.source_not_removed);
    EXPECT_FALSE(raw_exists(tmp / "g"));
    EXPECT_EQ(raw_read(f), "data");
}

TEST_F(WinFsTest, HardLinksShareOneIdentity) {
    const stdfs::path a = tmp / (kFile + "-a"), b = tmp / (kFile + "-b"), other = tmp / "other";
    raw_write(a, "12345");
    raw_write(other, "12345");
    ASSERT_TRUE(::CreateHardLinkW(b.c_str(), a.c_str(), nullptr));
    const fs::FileInfo ia = fs::file_info(a, false).info, ib = fs::file_info(b, false).info;
    const fs::FileInfo io = fs::file_info(other, false).info;
    EXPECT_EQ(ia.kind, fs::FileKind::Regular);
    EXPECT_EQ(ia.size, 5u);
    EXPECT_EQ(std::pair(ia.device, ia.inode), std::pair(ib.device, ib.inode));
    EXPECT_EQ(ia.device, io.device);
    EXPECT_NE(ia.inode, io.inode);
    // The volume's serial number, as the system reports it for the file's volume.
    DWORD serial = 0;
    ASSERT_TRUE(::GetVolumeInformationW((tmp.path().root_path()).c_str(), nullptr, 0, &serial, nullptr,
                                        nullptr, nullptr, 0));
    EXPECT_EQ(ia.device, serial);
}

bool is_reparse_point(const stdfs::path& p) {
    const DWORD attrs = raw_attributes(p);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool make_symbolic_link(const stdfs::path& link, const stdfs::path& target) {
    return ::CreateSymbolicLinkW(
               link.c_str(), target.c_str(),
               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           is_reparse_point(link);
}

// A junction as "mklink /J" makes one: an empty folder given a mount-point
// reparse point.
bool make_junction(const stdfs::path& link, const stdfs::path& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    const std::wstring sub = L"\\??\\" + target.native(), print = target.native();
    struct MountPointHeader {
        DWORD tag;
        WORD data_length, reserved;
        WORD sub_offset, sub_length, print_offset, print_length;
    };
    const std::size_t path_bytes = (sub.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<char> buf(sizeof(MountPointHeader) + path_bytes, 0);
    const MountPointHeader h{IO_REPARSE_TAG_MOUNT_POINT,
                             static_cast<WORD>(sizeof(MountPointHeader) - 8 + path_bytes),
                             0,
                             0,
                             static_cast<WORD>(sub.size() * sizeof(wchar_t)),
                             static_cast<WORD>((sub.size() + 1) * sizeof(wchar_t)),
                             static_cast<WORD>(print.size() * sizeof(wchar_t))};
    std::memcpy(buf.data(), &h, sizeof h);
    std::memcpy(buf.data() + sizeof h, sub.c_str(), (sub.size() + 1) * sizeof(wchar_t));
    std::memcpy(buf.data() + sizeof h + (sub.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    HANDLE d = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool ok = d != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(d, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()),
                                      nullptr, 0, &returned, nullptr);
    if (d != INVALID_HANDLE_VALUE) ::CloseHandle(d);
    if (!ok || !is_reparse_point(link)) {
        ::RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

// A link to a folder, made by the system's own routes, is listed as a link,
// never entered, and removing it leaves the folder it leads to whole.
TEST_F(WinFsTest, FolderLinksAreReportedAndNeverFollowed) {
    const stdfs::path target = tmp / kRecycle;
    ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
    raw_write(target / L"keep.txt", "kept");
    raw_write(tmp / kFile, "12345");
    const struct {
        const char* kind;
        bool (*make)(const stdfs::path&, const stdfs::path&);
    } makers[] = {{"symbolic link", make_symbolic_link}, {"junction", make_junction}};
    std::vector<std::string> unsupported;
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.kind);
        const stdfs::path link = tmp / (kJunk + "-link");
        if (!maker.make(link, target)) {
            // Wine 8 answers CreateSymbolicLinkW with success and makes
            // nothing, and knows no mount points; Windows makes both.
            EXPECT_FALSE(raw_exists(link));
            unsupported.push_back(maker.kind);
            continue;
        }
        EXPECT_EQ(fs::file_info(link, false).info.kind, fs::FileKind::Symlink);
        EXPECT_EQ(fs::file_info(link, true).info.kind, fs::FileKind::Directory);
        EXPECT_EQ(fs::file_info(link, true).info.inode, fs::file_info(target, false).info.inode);
        const auto list = fs::list_directory(tmp.path());
        ASSERT_FALSE(list.error);
        std::map<std::string, fs::FileKind> kinds;
        for (const auto& e : list.entries) kinds[e.name] = e.kind;
        EXPECT_EQ(kinds, (std::map<std::string, fs::FileKind>{{kRecycle, fs::FileKind::Directory},
                                                              {kJunk + "-link", fs::FileKind::Symlink},
                                                              {kFile, fs::FileKind::Regular}}));
        // Listed through the link, the folder's own entries.
        const auto through = fs::list_directory(link);
        ASSERT_EQ(through.entries.size(), 1u);
        EXPECT_EQ(through.entries[0].name, "keep.txt");

        EXPECT_FALSE(remove_at(link));
        EXPECT_FALSE(raw_exists(link));
        EXPECT_EQ(raw_read(target / L"keep.txt"), "kept");
    }
    if (unsupported.size() < std::size(makers)) return;
    ASSERT_TRUE(test::under_wine()) << "Windows made no link to a folder";
    // Wine shows a Unix symbolic link as a reparse point; on a merged-/usr
    // system, /bin (drive Z:) is a link to usr/bin.
    const stdfs::path unix_link = L"Z:\\bin";
    if (!is_reparse_point(unix_link)) GTEST_SKIP() << "this Wine makes no links to folders and shows none";
    EXPECT_EQ(fs::file_info(unix_link, false).info.kind, fs::FileKind::Symlink);
    EXPECT_EQ(fs::file_info(unix_link, true).info.kind, fs::FileKind::Directory);
    EXPECT_EQ(fs::file_info(unix_link, true).info.inode, fs::file_info(L"Z:\\usr\\bin", false).info.inode);
    const auto root = fs::list_directory(L"Z:\\");
    ASSERT_FALSE(root.error);
    std::map<std::string, fs::FileKind> kinds;
    for (const auto& e : root.entries) kinds[e.name] = e.kind;
    EXPECT_EQ(kinds["bin"], fs::FileKind::Symlink);
    EXPECT_EQ(kinds["usr"], fs::FileKind::Directory);
}

// A folder held as it really is: every component held without delete
// sharing, so that none can be renamed away while it is held; a junction, a
// symbolic link or a Unix link Wine shows as a reparse point on the way is
// refused; the owner-only test reads the folder's access list.
TEST_F(WinFsTest, NoLinkDirHoldsEveryComponentAndRefusesReparsePoints) {
    const stdfs::path dir = tmp / (kClean + "\\" + kJunk);
    {
        fs::NoLinkDir held(dir, tmp.path(), true);
        ASSERT_TRUE(held.ok()) << (held.error() ? held.error()->text() : "");
        EXPECT_TRUE(raw_exists(dir));
        for (const stdfs::path& name : {dir, tmp / kClean}) {
            EXPECT_FALSE(::MoveFileExW(name.c_str(), (tmp.path() / L"moved").c_str(), 0)) << utf8(name);
            EXPECT_FALSE(raw_exists(tmp.path() / L"moved"));
        }
        // Files inside still come and go.
        raw_write(dir / L"f.lnk", "data");
        fs::NoLinkDir other(tmp / kRecycle, tmp.path(), true);
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(fs::rename_no_replace(held.entry("f.lnk").ref(), other.entry("g.lnk").ref()));
        EXPECT_EQ(raw_read(tmp / kRecycle / L"g.lnk"), "data");
    }
    EXPECT_TRUE(::MoveFileExW(dir.c_str(), (tmp.path() / L"moved").c_str(), 0)) << "released with the object";

    const stdfs::path target = tmp / kRecycle;
    if (make_junction(tmp.path() / L"junction", target)) {
        const fs::NoLinkDir through(tmp.path() / L"junction" / L"x", tmp.path(), false);
        EXPECT_EQ(through.failure(), fs::NoLinkDir::Failure::Link);
        EXPECT_EQ(utf8(through.failed_at()), utf8(tmp.path() / L"junction"));
    }
    if (is_reparse_point(L"Z:\\bin")) {
        const fs::NoLinkDir unix_link(L"Z:\\bin\\sh-folder", L"Z:\\", false);
        EXPECT_EQ(unix_link.failure(), fs::NoLinkDir::Failure::Link);
        EXPECT_EQ(utf8(unix_link.failed_at()), "Z:\\bin");
    }

    // A folder of this user's own, then one that gives everyone the right to
    // add files.
    fs::NoLinkDir mine(tmp.path() / L"mine", tmp.path(), true);
    ASSERT_TRUE(mine.ok());
    PSID everyone = nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPLICIT_ACCESSW grant{};
    grant.grfAccessPermissions = FILE_ADD_FILE;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL old_acl = nullptr, new_acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    std::wstring name = (tmp.path() / L"mine").native();
    ASSERT_EQ(::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &old_acl, nullptr, &sd),
              ERROR_SUCCESS);
    ASSERT_EQ(::SetEntriesInAclW(1, &grant, old_acl, &new_acl), ERROR_SUCCESS);
    const DWORD set = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, new_acl, nullptr);
    ::LocalFree(new_acl);
    ::LocalFree(sd);
    ::FreeSid(everyone);
    if (set == ERROR_SUCCESS) {
        const fs::NoLinkDir opened(tmp.path() / L"mine", tmp.path(), false);
        EXPECT_FALSE(opened.owner_only_writable());
    }
}

// A folder found again below a chosen root: the root and every folder below
// it held without delete sharing, the root's own folder named as file_info
// names it, and a reparse point below the root refused where it stands.
TEST_F(WinFsTest, RootedDirHoldsTheWayFromItsRootAndRefusesReparsePointsBelowIt) {
    const stdfs::path root = tmp / kClean, middle = tmp / (kClean + "\\" + kJunk),
                      dir = tmp / (kClean + "\\" + kJunk + "\\" + kFile);
    for (const stdfs::path& d : {root, middle, dir}) ASSERT_TRUE(::CreateDirectoryW(d.c_str(), nullptr));
    raw_write(dir / L"big.bin", "data");
    {
        const fs::RootedDir held(root, stdfs::path(win::path_from_utf8(kJunk + "\\" + kFile)));
        ASSERT_TRUE(held.ok()) << (held.error() ? held.error()->text() : "");
        const fs::InfoResult info = fs::file_info(root, true);
        EXPECT_EQ(held.root_device(), info.info.device);
        EXPECT_EQ(held.root_inode(), info.info.inode);
        EXPECT_EQ(held.entry("big.bin").path, utf8(dir / L"big.bin"));
        for (const stdfs::path& name : {root, middle, dir}) {
            EXPECT_FALSE(::MoveFileExW(name.c_str(), (tmp.path() / L"moved").c_str(), 0)) << utf8(name);
            EXPECT_FALSE(raw_exists(tmp.path() / L"moved"));
        }
    }
    EXPECT_TRUE(::MoveFileExW(dir.c_str(), (tmp.path() / L"moved").c_str(), 0)) << "released with the object";
    const fs::RootedDir gone(root, stdfs::path(win::path_from_utf8(kJunk + "\\" + kFile)));
    EXPECT_EQ(gone.failure(), fs::RootedDir::Failure::Missing);

    if (make_junction(root / L"junction", tmp / kRecycle)) {
        const fs::RootedDir through(root, L"junction");
        EXPECT_EQ(through.failure(), fs::RootedDir::Failure::Link);
        EXPECT_EQ(utf8(through.failed_at()), utf8(root / L"junction"));
    }
    if (is_reparse_point(L"Z:\\bin")) {
        // Below the root a link is refused; as the root itself it is the user's choice.
        const fs::RootedDir below(L"Z:\\", L"bin");
        EXPECT_EQ(below.failure(), fs::RootedDir::Failure::Link);
        EXPECT_EQ(utf8(below.failed_at()), "Z:\\bin");
        const fs::RootedDir chosen(L"Z:\\bin", L"");
        EXPECT_TRUE(chosen.ok());
        EXPECT_EQ(chosen.root_inode(), fs::file_info(L"Z:\\usr\\bin", false).info.inode);
    }
}

// A folder for data of the whole machine: made with its own list from the
// start, Administrators its owner; and the administrators' alone. Wine 8
// keeps no descriptor: it reports one made from the Unix mode bits, owned by
// the user, which no folder then passes.
TEST_F(WinFsTest, MachineFoldersAreTheAdministratorsAlone) {
    const fs::NoLinkDir parent(tmp.path(), tmp.path(), false);
    ASSERT_TRUE(parent.ok());
    ASSERT_EQ(fs::create_machine_folder(parent.entry(kClean).ref()), std::nullopt);
    const fs::NoLinkDir machine(tmp / kClean, tmp.path(), false);
    ASSERT_TRUE(machine.ok());
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const std::wstring name = (tmp / kClean).native();
    ASSERT_EQ(::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                      &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    // Whatever the system reports, no one but the administrators, the system
    // and (where the list is made from mode bits) the owner may write.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const PSID sid = reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart));
        const bool writes = allowed->Mask & (FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                             WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL);
        if (::IsWellKnownSid(sid, WinBuiltinUsersSid) || ::IsWellKnownSid(sid, WinWorldSid)) {
            EXPECT_FALSE(writes) << "an entry for everyone lets them write";
        }
        if (writes && !::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) &&
            !::IsWellKnownSid(sid, WinLocalSystemSid)) {
            EXPECT_TRUE(test::under_wine() && ::EqualSid(sid, owner))
                << "a writer other than the administrators";
        }
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(sd, &control, &revision);
    if (test::under_wine()) {
        EXPECT_FALSE(machine.machine_only_writable());
    } else {
        EXPECT_TRUE(::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
        EXPECT_TRUE(control & SE_DACL_PROTECTED);
        EXPECT_TRUE(machine.machine_only_writable());
    }
    ::LocalFree(sd);

    // A folder of the user's own never passes: its owner may rewrite its list.
    const fs::NoLinkDir mine(tmp / kJunk, tmp.path(), true);
    ASSERT_TRUE(mine.ok());
    EXPECT_TRUE(mine.owner_only_writable());
    EXPECT_FALSE(mine.machine_only_writable());
}

// The walker's listing: names as UTF-8, kinds and sizes from the listing,
// folders entered from their parent with the identity the file layer reads,
// far below MAX_PATH, and a link listed as a link (the walk never enters it).
TEST_F(WinFsTest, WalkFolderListsEntersAndTellsLinks) {
    const stdfs::path dir = tmp / kClean;
    ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
    raw_write(tmp / kFile, "12345");
    fs::WalkFolder root;
    std::string text;
    ASSERT_EQ(root.open_root(tmp.path() / L"", true, text), fs::WalkRootStatus::Open);
    EXPECT_EQ(text, utf8(tmp.path()));
    std::vector<fs::ListedEntry> listed;
    root.list(listed);
    std::map<std::string, std::pair<fs::FileKind, std::uint64_t>> seen;
    for (const auto& e : listed) seen[e.name] = {e.kind, e.size};
    EXPECT_EQ(seen, (std::map<std::string, std::pair<fs::FileKind, std::uint64_t>>{
                        {kClean, {fs::FileKind::Directory, 0}}, {kFile, {fs::FileKind::Regular, 5}}}));
    fs::EntryStat st;
    for (const auto& e : listed) {
        if (e.name == kFile) {
            ASSERT_TRUE(root.examine(e, st, true));
            EXPECT_EQ(st.id.inode, fs::file_info(tmp / kFile, false).info.inode);
            EXPECT_EQ(st.id.device, fs::file_info(tmp / kFile, false).info.device);
            continue;
        }
        fs::WalkFolder child;
        fs::WalkIdentity id;
        ASSERT_TRUE(root.open_child(e, child));
        ASSERT_TRUE(child.identity(id));
        EXPECT_EQ(id.inode, fs::file_info(dir, false).info.inode);
        EXPECT_EQ(child.entry_fd(), -1);
        // Gone since the listing: not entered.
        ASSERT_TRUE(::RemoveDirectoryW(dir.c_str()));
        EXPECT_FALSE(root.open_child(e, child));
    }
    EXPECT_EQ(fs::WalkFolder().open_root(tmp / "missing", true, text), fs::WalkRootStatus::Missing);
    EXPECT_EQ(fs::WalkFolder().open_root(tmp / kFile, true, text), fs::WalkRootStatus::NotDirectory);

    // 40 levels of 12 characters: far past MAX_PATH, walked level by level.
    ASSERT_TRUE(::DeleteFileW((tmp / kFile).c_str()));
    std::wstring deep = L"\\\\?\\" + tmp.path().lexically_normal().native();
    for (int i = 0; i < 40; ++i) {
        deep += L"\\level-" + std::to_wstring(1000 + i);
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    }
    ASSERT_TRUE(::CloseHandle(::CreateFileW((deep + L"\\end").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
    auto at = std::make_unique<fs::WalkFolder>();
    ASSERT_EQ(at->open_root(tmp.path(), true, text), fs::WalkRootStatus::Open);
    int depth = 0;
    for (;;) {
        std::vector<fs::ListedEntry> level;
        at->list(level);
        ASSERT_EQ(level.size(), 1u) << depth;
        if (level[0].kind == fs::FileKind::Regular) {
            EXPECT_EQ(level[0].name, "end");
            break;
        }
        auto next = std::make_unique<fs::WalkFolder>();
        ASSERT_TRUE(at->open_child(level[0], *next)) << depth;
        at = std::move(next);
        ++depth;
    }
    EXPECT_EQ(depth, 40);

    // Wine makes no links to folders, but shows a Unix link as a reparse
    // point: on a merged-/usr system, /bin (drive Z:) is one.
    const stdfs::path unix_link = L"Z:\\bin";
    if (!is_reparse_point(unix_link)) GTEST_SKIP() << "no link to a folder to list here";
    fs::WalkFolder z;
    ASSERT_EQ(z.open_root(L"Z:\\", true, text), fs::WalkRootStatus::Open);
    EXPECT_EQ(text, "Z:");
    std::vector<fs::ListedEntry> top;
    z.list(top);
    std::map<std::string, fs::FileKind> kinds;
    for (const auto& e : top) kinds[e.name] = e.kind;
    EXPECT_EQ(kinds["bin"], fs::FileKind::Symlink);
    EXPECT_EQ(kinds["usr"], fs::FileKind::Directory);
    EXPECT_EQ(fs::WalkFolder().open_root(unix_link, false, text), fs::WalkRootStatus::NotDirectory);
}

TEST_F(WinFsTest, MissingPathsAndMissingFolders) {
    raw_write(tmp / "file", "x");
    for (const stdfs::path& p : {tmp / "nope", tmp / "nope/deeper", tmp / "file/inside"}) {
        const fs::InfoResult r = fs::file_info(p, true);
        EXPECT_FALSE(r.error) << utf8(p) << " " << r.error->code;
        EXPECT_EQ(r.info.kind, fs::FileKind::Missing) << utf8(p);
        EXPECT_FALSE(fs::path_exists(p));
    }
    fs::ParentDir gone(tmp / "nope" / "x");
    EXPECT_TRUE(gone.missing());
    EXPECT_EQ(code_of(gone.error()), oserr::kFileNotFound);
    fs::ParentDir root(tmp.path().root_path());
    EXPECT_EQ(code_of(root.error()), oserr::kInvalidParameter);
    // A trailing separator names the same entry.
    fs::ParentDir trailing(tmp / (kFile + "\\"));
    EXPECT_EQ(trailing.entry().name, kFile);
    EXPECT_EQ(code_of(fs::list_directory(tmp / "nope").error), oserr::kPathNotFound);
}

TEST_F(WinFsTest, FoldersAreCreatedAndRemovedOnlyWhenEmpty) {
    const stdfs::path deep = tmp / (kJunk + "/" + kFile + "/" + kRecycle);
    EXPECT_FALSE(fs::create_directories(deep));
    EXPECT_TRUE(raw_attributes(deep) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(fs::create_directories(deep));  // already there
    raw_write(tmp / "plain", "x");
    EXPECT_TRUE(fs::create_directories(tmp / "plain"));
    EXPECT_TRUE(fs::create_directories(tmp / "plain/below"));

    const stdfs::path mid = tmp / (kJunk + "/" + kFile);
    auto remove_dir = [](const fs::EntryRef& e) { return fs::remove_empty_dir(e); };
    EXPECT_EQ(code_of(on_entry(mid, remove_dir)), oserr::kDirNotEmpty);
    EXPECT_FALSE(on_entry(deep, remove_dir));
    EXPECT_FALSE(on_entry(mid, remove_dir));
    EXPECT_FALSE(raw_exists(mid));
}

TEST_F(WinFsTest, AppendCreatesThenAppends) {
    const stdfs::path log = tmp / (kClean + ".log");
    EXPECT_FALSE(fs::append_to_file(log, "one\n"));
    EXPECT_FALSE(fs::append_to_file(log, kClean + "\n"));
    EXPECT_EQ(raw_read(log), "one\n" + kClean + "\n");
}

// Past MAX_PATH (260 characters) the API needs its long form; every call
// takes such a path as it takes a short one.
TEST_F(WinFsTest, PathsPastMaxPathWork) {
    stdfs::path deep = tmp.path();
    for (int i = 0; i < 24; ++i)
        deep /= win::path_from_utf8(kJunk + kJunk + kJunk + "-folder-" + std::to_string(i));
    ASSERT_GT(deep.native().size(), 300u);
    ASSERT_FALSE(fs::create_directories(deep));
    const stdfs::path file = deep / win::path_from_utf8(kFile + ".log");
    EXPECT_FALSE(fs::append_to_file(file, "deep"));
    EXPECT_EQ(fs::file_info(file, false).info.size, 4u);
    const auto list = fs::list_directory(deep);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].name, kFile + ".log");
    const stdfs::path moved = deep / L"moved.log";
    EXPECT_FALSE(rename_at(file, moved));
    EXPECT_EQ(raw_read(L"\\\\?\\" + moved.native()), "deep");
    install(faults_with([](fs::FsFaults& f) { f.exdev_renames = 1; }));
    EXPECT_FALSE(move_at(moved, file).error);
    EXPECT_EQ(raw_read(L"\\\\?\\" + file.native()), "deep");
    EXPECT_FALSE(remove_at(file));
    EXPECT_FALSE(raw_exists(L"\\\\?\\" + file.native()));
}

}  // namespace
}  // namespace brenvo
