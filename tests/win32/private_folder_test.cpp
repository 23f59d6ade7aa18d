// The private folder on Windows: only the current user may open it, it is
// reused only while it stays so, and files in it are always created afresh.
#include "platform/private_folder.h"

#include <windows.h>
// after windows.h, which it needs
#include <aclapi.h>
#include <gtest/gtest.h>

#include <vector>

#include "win32/win_support.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;
using test::raw_exists;
using test::raw_read;
using test::raw_write;

const std::string kUpdate = "\xe6\x9b\xb4\xe6\x96\xb0";  // 更新 (update)

std::vector<BYTE> current_user() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buf(size);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buf.data(), size, &size));
    ::CloseHandle(token);
    return buf;
}

PSID sid_of(std::vector<BYTE>& token_user) {
    return reinterpret_cast<TOKEN_USER*>(token_user.data())->User.Sid;
}

struct Access {
    bool owner_is_user = false;
    bool protected_dacl = false;
    // The allowing entries for the user and the rights they carry.
    std::vector<ACCESS_MASK> user_allowed;
    int system_allowed = 0;  // entries for LocalSystem
    int others_allowed = 0;  // entries for anyone else
};

// What the system reports of a path's owner and DACL, read on a handle of
// the test's own.
Access access_of(const stdfs::path& p) {
    Access a;
    std::vector<BYTE> user = current_user();
    HANDLE h = ::CreateFileW(p.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << test::utf8(p);
    if (h == INVALID_HANDLE_VALUE) return a;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    EXPECT_EQ(::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::CloseHandle(h);
    a.owner_is_user = owner && ::EqualSid(owner, sid_of(user));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(sd, &control, &revision);
    a.protected_dacl = control & SE_DACL_PROTECTED;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ADD_FAILURE() << "unreadable entry " << i;
            break;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        const PSID sid = reinterpret_cast<PSID>(&allowed->SidStart);
        if (::EqualSid(sid, sid_of(user)))
            a.user_allowed.push_back(allowed->Mask);
        else if (::IsWellKnownSid(sid, WinLocalSystemSid))
            ++a.system_allowed;
        else
            ++a.others_allowed;
    }
    ::LocalFree(sd);
    return a;
}

// A folder anyone may read and write, as a stranger might leave one.
void make_open_folder(const stdfs::path& p) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    std::vector<BYTE> acl_buf(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(everyone));
    PACL acl = reinterpret_cast<PACL>(acl_buf.data());
    ASSERT_TRUE(::InitializeAcl(acl, static_cast<DWORD>(acl_buf.size()), ACL_REVISION));
    ASSERT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, everyone));
    SECURITY_DESCRIPTOR sd{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
    ASSERT_TRUE(::CreateDirectoryW(p.c_str(), &sa));
    ::FreeSid(everyone);
}

// One allowing entry, the user's, with every right, and nothing taken over
// from the folder above. Wine 8 keeps no descriptor: it turns the DACL into
// Unix mode bits and reports one made from them, which always adds an entry
// for LocalSystem and has no protection flag.
void expect_owner_only(const stdfs::path& p) {
    SCOPED_TRACE(test::utf8(p));
    const Access a = access_of(p);
    EXPECT_TRUE(a.owner_is_user);
    ASSERT_EQ(a.user_allowed.size(), 1u);
    EXPECT_EQ(a.user_allowed[0] & FILE_ALL_ACCESS, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    EXPECT_EQ(a.others_allowed, 0);
    if (test::under_wine()) {
        EXPECT_LE(a.system_allowed, 1);
    } else {
        EXPECT_EQ(a.system_allowed, 0);
        EXPECT_TRUE(a.protected_dacl);
    }
}

class WinPrivateFolderTest : public ::testing::Test {
protected:
    test::WinTempDir tmp{"brenvo-private-" + kUpdate};
};

TEST_F(WinPrivateFolderTest, TheFolderAndItsFilesAreTheUsersAlone) {
    PrivateFolderResult r = open_private_folder(tmp.path(), kUpdate);
    ASSERT_FALSE(r.error) << r.error->code;
    EXPECT_EQ(r.folder.path(), tmp / kUpdate);
    expect_owner_only(r.folder.path());

    PrivateFileResult f = r.folder.create_file(kUpdate + ".exe");
    ASSERT_FALSE(f.error) << f.error->code;
    EXPECT_FALSE(f.file.write("MZ", 2));
    EXPECT_FALSE(f.file.write(kUpdate.data(), kUpdate.size()));
    EXPECT_FALSE(f.file.close());
    EXPECT_EQ(f.file.close()->code, oserr::kInvalidHandle);
    EXPECT_EQ(f.file.write("x", 1)->code, oserr::kInvalidHandle);
    EXPECT_EQ(raw_read(tmp / (kUpdate + "/" + kUpdate + ".exe")), "MZ" + kUpdate);
    expect_owner_only(tmp / (kUpdate + "/" + kUpdate + ".exe"));

    // Held, the folder cannot be renamed away and swapped for another.
    EXPECT_FALSE(::MoveFileExW(r.folder.path().c_str(), (tmp / "moved").c_str(), 0));

    // Reused while it stays ours, in a later run.
    const stdfs::path first = r.folder.path();
    r = PrivateFolderResult{};
    PrivateFolderResult again = open_private_folder(tmp.path(), kUpdate);
    ASSERT_FALSE(again.error);
    EXPECT_EQ(again.folder.path(), first);
}

TEST_F(WinPrivateFolderTest, ANameTakenByAnythingNotOursIsLeftAlone) {
    struct Case {
        const char* what;
        void (*make)(const stdfs::path&);
    };
    const Case cases[] = {
        {"a folder anyone may write to", make_open_folder},
        {"a file", [](const stdfs::path& p) { raw_write(p, "planted"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const stdfs::path taken = tmp / "taken";
        c.make(taken);
        PrivateFolderResult r = open_private_folder(tmp.path(), "taken");
        ASSERT_FALSE(r.error) << r.error->code;
        const std::wstring made = r.folder.path().filename().native();
        EXPECT_EQ(made.size(), std::wstring(L"taken-XXXXXX").size());
        EXPECT_EQ(made.rfind(L"taken-", 0), 0u);
        expect_owner_only(r.folder.path());
        EXPECT_TRUE(raw_exists(taken));
        r = PrivateFolderResult{};
        std::error_code ec;
        stdfs::remove_all(taken, ec);
    }
}

TEST_F(WinPrivateFolderTest, AFileIsCreatedAfreshAndNamesStayInTheFolder) {
    PrivateFolderResult r = open_private_folder(tmp.path(), "f");
    ASSERT_FALSE(r.error);
    const stdfs::path left = tmp / "f/install.cmd";
    raw_write(left, "left by an earlier run");
    ASSERT_TRUE(::SetFileAttributesW(left.c_str(), FILE_ATTRIBUTE_READONLY));
    PrivateFileResult f = r.folder.create_file("install.cmd");
    ASSERT_FALSE(f.error) << f.error->code;
    EXPECT_FALSE(f.file.write("new", 3));
    EXPECT_FALSE(f.file.close());
    EXPECT_EQ(raw_read(left), "new");

    for (const char* bad : {"", ".", "..", "..\\x", "a/b", "a:stream"}) {
        EXPECT_EQ(r.folder.create_file(bad).error->code, oserr::kInvalidParameter) << bad;
        EXPECT_EQ(open_private_folder(tmp.path(), bad).error->code, oserr::kInvalidParameter) << bad;
    }
    EXPECT_EQ(PrivateFolder().create_file("x").error->code, oserr::kInvalidParameter);
    EXPECT_EQ(open_private_folder(tmp / "missing", "f").error->code, oserr::kPathNotFound);
}

}  // namespace
}  // namespace brenvo
