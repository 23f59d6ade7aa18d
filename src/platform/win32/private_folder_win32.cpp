#include <windows.h>
// after windows.h, which it needs
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/private_folder.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

// The class keeps an int, a descriptor elsewhere. Here it holds a kernel
// handle: those are 32-bit values even in a 64-bit process (the system
// keeps them so for 32-bit programs it shares handles with), so a handle
// survives the round trip through int with sign extension, and
// INVALID_HANDLE_VALUE becomes -1, the class's empty value. Only -1 means
// empty: a valid handle is never compared with 0.
constexpr int kNoHandle = -1;

int int_of(HANDLE h) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

HANDLE handle_of(int value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

void close_held(int& value) {
    if (value != kNoHandle) ::CloseHandle(handle_of(std::exchange(value, kNoHandle)));
}

using win::last_error;

bool valid_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

// The user this process runs as.
class CurrentUser {
public:
    CurrentUser() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer_.resize(size);
        if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer_.data(), size, &size))
            buffer_.clear();
        ::CloseHandle(token);
    }
    PSID sid() const {
        return buffer_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(buffer_.data())->User.Sid;
    }

private:
    std::vector<BYTE> buffer_;
};

// A security descriptor that gives the user this process runs as every
// right and no one else any: the user as owner, one allowing entry,
// inherited by what is made inside, and nothing taken over from the folder
// above.
class PrivateDescriptor {
public:
    PrivateDescriptor() {
        PSID user = user_.sid();
        if (!user) {
            error_ = last_error();
            return;
        }
        const DWORD acl_size =
            sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(user);
        acl_.resize(acl_size);
        PACL acl = reinterpret_cast<PACL>(acl_.data());
        if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
            !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                     FILE_ALL_ACCESS, user) ||
            !::InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorOwner(&sd_, user, FALSE) ||
            !::SetSecurityDescriptorDacl(&sd_, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&sd_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            error_ = last_error();
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &sd_;
        attributes_.bInheritHandle = FALSE;
    }
    PrivateDescriptor(const PrivateDescriptor&) = delete;
    PrivateDescriptor& operator=(const PrivateDescriptor&) = delete;

    // Set when the user or the descriptor could not be had.
    const std::optional<OsError>& error() const { return error_; }
    PSID user() const { return user_.sid(); }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    CurrentUser user_;
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR sd_{};
    SECURITY_ATTRIBUTES attributes_{};
    std::optional<OsError> error_;
};

// Opens the folder itself, never through a link, and holds it: without
// delete sharing it cannot be renamed, removed or replaced while it is held,
// which is what holding its descriptor gives elsewhere.
HANDLE open_folder(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
}

// Ours: a real folder (not a link), owned by the user, whose every allowing
// entry is for the user, or for the system itself, which enters every
// folder whatever its entries say, as root does elsewhere.
bool is_ours(HANDLE folder, const std::filesystem::path& path, PSID user) {
    // The name's own attributes as well: Wine opens what a Unix link leads
    // to even when asked for the link, and reports no link on the handle.
    const DWORD name_attrs = ::GetFileAttributesW(path.c_str());
    if (name_attrs == INVALID_FILE_ATTRIBUTES || (name_attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info)) return false;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    // No DACL at all lets everyone in.
    bool ours = owner && ::EqualSid(owner, user) && dacl;
    for (DWORD i = 0; ours && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ours = false;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        const PSID sid = reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        ours = header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
               (::EqualSid(sid, user) || ::IsWellKnownSid(sid, WinLocalSystemSid));
    }
    ::LocalFree(sd);
    return ours;
}

}  // namespace

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : fd_(std::exchange(other.fd_, kNoHandle)) {}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
    if (this != &other) {
        close_held(fd_);
        fd_ = std::exchange(other.fd_, kNoHandle);
    }
    return *this;
}

PrivateFile::~PrivateFile() {
    close_held(fd_);
}

std::optional<OsError> PrivateFile::write(const char* data, std::size_t size) {
    if (fd_ == kNoHandle) return OsError{oserr::kInvalidHandle};
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(handle_of(fd_), data, want, &wrote, nullptr)) return last_error();
        data += wrote;
        size -= wrote;
    }
    return std::nullopt;
}

std::optional<OsError> PrivateFile::close() {
    if (fd_ == kNoHandle) return OsError{oserr::kInvalidHandle};
    const HANDLE h = handle_of(std::exchange(fd_, kNoHandle));
    std::optional<OsError> error;
    if (!::FlushFileBuffers(h)) error = last_error();
    if (!::CloseHandle(h) && !error) error = last_error();
    return error;
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoHandle)), path_(std::move(other.path_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    if (this != &other) {
        close_held(fd_);
        fd_ = std::exchange(other.fd_, kNoHandle);
        path_ = std::move(other.path_);
    }
    return *this;
}

PrivateFolder::~PrivateFolder() {
    close_held(fd_);
}

PrivateFileResult PrivateFolder::create_file(std::string_view name) const {
    PrivateFileResult r;
    if (fd_ == kNoHandle || !valid_name(name)) {
        r.error = OsError{oserr::kInvalidParameter};
        return r;
    }
    const std::filesystem::path file = path_ / win::path_from_utf8(name);
    // Removing a link removes the link, never what it leads to.
    if (auto e = fs::remove_file(file); e && e->code != oserr::kFileNotFound) {
        r.error = e;
        return r;
    }
    PrivateDescriptor descriptor;
    if (descriptor.error()) {
        r.error = descriptor.error();
        return r;
    }
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, descriptor.attributes(), CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        r.error = last_error();
        return r;
    }
    r.file = PrivateFile(int_of(h));
    return r;
}

PrivateFolderResult open_private_folder(const std::filesystem::path& parent, std::string_view name) {
    PrivateFolderResult r;
    if (!valid_name(name)) {
        r.error = OsError{oserr::kInvalidParameter};
        return r;
    }
    PrivateDescriptor descriptor;
    if (descriptor.error()) {
        r.error = descriptor.error();
        return r;
    }
    std::filesystem::path path = parent / win::path_from_utf8(name);
    HANDLE folder = INVALID_HANDLE_VALUE;
    if (::CreateDirectoryW(path.c_str(), descriptor.attributes()) ||
        ::GetLastError() == ERROR_ALREADY_EXISTS) {
        folder = open_folder(path.native());
    } else {
        r.error = last_error();
        return r;
    }
    if (folder == INVALID_HANDLE_VALUE || !is_ours(folder, path, descriptor.user())) {
        if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
        // The name is taken by something that is not ours: a folder of a
        // unique name instead, made owner-only as it is created.
        bool made = false;
        for (int attempt = 0; attempt < 100 && !made; ++attempt) {
            path = parent /
                   win::path_from_utf8(std::string(name) + "-" + fs::detail::temp_suffix().substr(0, 6));
            made = ::CreateDirectoryW(path.c_str(), descriptor.attributes());
            if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        if (!made) {
            r.error = last_error();
            return r;
        }
        folder = open_folder(path.native());
        if (folder == INVALID_HANDLE_VALUE || !is_ours(folder, path, descriptor.user())) {
            r.error = folder == INVALID_HANDLE_VALUE ? last_error() : OsError{oserr::kAccessDenied};
            if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
            return r;
        }
    }
    r.folder.fd_ = int_of(folder);
    r.folder.path_ = std::move(path);
    return r;
}

}  // namespace brenvo
