#include "platform/win32/fs_win32.h"

#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide.h"

namespace brenvo::fs {

namespace win32 {

// Past MAX_PATH the API takes a path only with the "\\?\" prefix, and with
// it the API no longer cleans the text itself: so the path is made normal
// (one kind of separator, no "." or "..") first. Folders deep enough for this
// are common in build and package caches.
std::wstring api_path(const std::filesystem::path& p) {
    const std::wstring& text = p.native();
    if (text.size() < MAX_PATH - 12 || !p.is_absolute() || text.rfind(L"\\\\?\\", 0) == 0) return text;
    const std::wstring normal = p.lexically_normal().native();
    if (normal.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + normal.substr(2);
    return L"\\\\?\\" + normal;
}

bool write_all(HANDLE h, const char* data, std::size_t n) {
    while (n > 0) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(h, data, want, &wrote, nullptr)) return false;
        data += wrote;
        n -= wrote;
    }
    return true;
}

HANDLE held_folder_of(const EntryRef& e) {
    return e.dir_fd == -1 ? nullptr : LongToHandle(e.dir_fd);
}

bool single_component(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring::npos && name.size() < 32768;
}

namespace {

UNICODE_STRING counted(const std::wstring& text) {
    UNICODE_STRING u;
    u.Buffer = const_cast<PWSTR>(text.c_str());
    u.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    u.MaximumLength = u.Length;
    return u;
}

bool succeeded(NTSTATUS status) {
    if (status >= 0) return true;
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

}  // namespace

HANDLE open_in_folder(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options) {
    if (!single_component(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING object_name = counted(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    const NTSTATUS status = ::NtCreateFile(
        &h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
        options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (!succeeded(status)) return INVALID_HANDLE_VALUE;
    return h;
}

namespace {

// Renames the open file (FileRenameInformation) or gives it one more name
// (FileLinkInformation, whose record has the same layout) as the entry
// `name` of the folder `dir`.
bool name_in_folder(HANDLE file, HANDLE dir, const std::wstring& name, FILE_INFORMATION_CLASS what,
                    bool replace) {
    if (!single_component(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = dir;
    info->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(info->FileName, name.c_str(), bytes);
    IO_STATUS_BLOCK io{};
    return succeeded(::NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()), what));
}

}  // namespace

bool rename_in_folder(HANDLE file, HANDLE dir, const std::wstring& name) {
    return name_in_folder(file, dir, name, FileRenameInformation, /*replace=*/true);
}

bool rename_in_folder_no_replace(HANDLE file, HANDLE dir, const std::wstring& name) {
    return name_in_folder(file, dir, name, FileRenameInformation, /*replace=*/false);
}

bool link_in_folder(HANDLE file, HANDLE dir, const std::wstring& name) {
    return name_in_folder(file, dir, name, FileLinkInformation, /*replace=*/false);
}

std::filesystem::path path_of(const EntryRef& e) {
    return win::path_from_utf8(e.path);
}

}  // namespace win32

namespace {

using win::last_error;
using win32::api_path;
using win32::Handle;
using win32::is_missing_code;
using win32::kind_of_attributes;
using win32::path_of;
using win32::write_all;

// Deletes a file as unlink does elsewhere: the file's read-only mark guards
// its contents, not its name. The mark is put back when the delete fails.
std::optional<OsError> delete_file(const std::wstring& path) {
    if (::DeleteFileW(path.c_str())) return std::nullopt;
    const DWORD code = ::GetLastError();
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (code != ERROR_ACCESS_DENIED || attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY))
        return OsError{static_cast<int>(code)};
    if (!::SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY))
        return OsError{static_cast<int>(code)};
    if (::DeleteFileW(path.c_str())) return std::nullopt;
    const OsError error = last_error();
    ::SetFileAttributesW(path.c_str(), attrs);
    return error;
}

}  // namespace

namespace detail {

bool entry_exists(const EntryRef& e) {
    return ::GetFileAttributesW(api_path(path_of(e)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace detail

InfoResult file_info(const std::filesystem::path& p, bool follow_links) {
    if (auto f = injected_fault(p, FsOp::Read)) return InfoResult{{}, f};
    InfoResult r;
    const std::wstring path = api_path(p);
    bool link = false;
    if (!follow_links) {
        // The name's own attributes tell a link. A handle opened on the link
        // tells it too on Windows, but Wine opens what a Unix link leads to
        // even then, and reports that.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            const DWORD code = ::GetLastError();
            if (!is_missing_code(code)) r.error = OsError{static_cast<int>(code)};
            return r;
        }
        link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    }
    // No access asked for: the metadata is readable even where the data is
    // not, and no other program's sharing mode stands in the way.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.ok() || !::GetFileInformationByHandle(h.get(), &info)) {
        const DWORD code = ::GetLastError();
        if (link)
            r.info.kind = FileKind::Symlink;  // seen, though its identity cannot be read
        else if (!is_missing_code(code))
            r.error = OsError{static_cast<int>(code)};
        return r;
    }
    DWORD attrs = info.dwFileAttributes;
    if (link) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
    // Followed, a reparse point that is still reported is not a link (the
    // system resolved what it leads to): the kind is the file's own.
    if (follow_links) attrs &= ~FILE_ATTRIBUTE_REPARSE_POINT;
    r.info.kind = kind_of_attributes(attrs);
    if (r.info.kind == FileKind::Regular && ::GetFileType(h.get()) != FILE_TYPE_DISK)
        r.info.kind = FileKind::Other;
    if (r.info.kind == FileKind::Regular)
        r.info.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    r.info.device = info.dwVolumeSerialNumber;
    r.info.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return r;
}

bool path_exists(const std::filesystem::path& p) {
    return ::GetFileAttributesW(api_path(p).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// There is no descriptor for a folder here: the folder is named by its path,
// which each entry operation resolves again. The folder is only checked to be
// there, so that a missing one is told apart as on every system.
ParentDir::ParentDir(const std::filesystem::path& p) {
    std::wstring text = p.native();
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    path_ = win::narrow(text);
    const std::filesystem::path normal(text);
    const std::wstring name = normal.filename().native();
    name_ = win::narrow(name);
    if (name.empty() || name == L"." || name == L"..") {
        error_ = OsError{oserr::kInvalidParameter};
        return;
    }
    std::filesystem::path dir = normal.parent_path();
    if (dir.empty()) dir = L".";
    const DWORD attrs = ::GetFileAttributesW(api_path(dir).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        missing_ = is_missing_code(code);
        error_ = OsError{static_cast<int>(code)};
    } else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        missing_ = true;
        error_ = OsError{oserr::kPathNotFound};
    }
}

ParentDir::~ParentDir() = default;

InfoResult entry_info(const EntryRef& e, bool follow_links) {
    return file_info(path_of(e), follow_links);
}

std::optional<OsError> rename_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    const std::filesystem::path src = path_of(from);
    if (auto f = injected_fault(src, FsOp::Modify)) return f;
    if (detail::take_exdev_fault()) return OsError{oserr::kNotSameDevice};
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move, and
    // without MOVEFILE_COPY_ALLOWED so does another volume.
    if (!::MoveFileExW(api_path(src).c_str(), api_path(to).c_str(), 0)) return last_error();
    return std::nullopt;
}

std::optional<OsError> remove_file(const EntryRef& e) {
    const std::filesystem::path p = path_of(e);
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    const std::wstring path = api_path(p);
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return last_error();
    // A link to a folder is a folder entry here: removing it removes the
    // link, and the folder it leads to is not touched.
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!::RemoveDirectoryW(path.c_str())) return last_error();
        return std::nullopt;
    }
    return delete_file(path);
}

std::optional<OsError> remove_empty_dir(const EntryRef& e) {
    const std::filesystem::path p = path_of(e);
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    if (!::RemoveDirectoryW(api_path(p).c_str())) return last_error();
    return std::nullopt;
}

std::optional<OsError> create_directories(const std::filesystem::path& p) {
    if (auto f = injected_fault(p, FsOp::Create)) return f;
    std::filesystem::path target = p.lexically_normal();
    if (target.filename().empty() && target.has_relative_path()) target = target.parent_path();
    // The missing folders, innermost first, up to the first one there.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path cur = target; !cur.empty();) {
        if (::GetFileAttributesW(api_path(cur).c_str()) != INVALID_FILE_ATTRIBUTES) break;
        const DWORD code = ::GetLastError();
        if (!is_missing_code(code)) return OsError{static_cast<int>(code)};
        missing.push_back(cur);
        std::filesystem::path parent = cur.parent_path();
        if (parent == cur) break;
        cur = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!::CreateDirectoryW(api_path(*it).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return last_error();
    const DWORD attrs = ::GetFileAttributesW(api_path(target).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return last_error();
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return OsError{oserr::kAlreadyExists};
    return std::nullopt;
}

KeptFolder::KeptFolder(const EntryRef& e) {
    const HANDLE folder = win32::held_folder_of(e);
    if (!folder) return;  // named by its path alone
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), folder, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        error_ = last_error();
        return;
    }
    fd_ = HandleToLong(copy);
    owned_ = true;
}

KeptFolder::~KeptFolder() {
    if (owned_) ::CloseHandle(LongToHandle(fd_));
}

bool KeptFolder::holds_entry_of(const EntryRef& e) const {
    // Entries named by their paths share the hold that holds nothing; one of
    // a held folder gets a hold of its own.
    return !owned_ && !error_ && !win32::held_folder_of(e);
}

ListResult list_directory(const std::filesystem::path& dir) {
    ListResult r;
    if (auto f = injected_fault(dir, FsOp::Read)) {
        r.error = f;
        return r;
    }
    std::wstring pattern = dir.empty() ? std::wstring(L".") : api_path(dir);
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder with nothing in it (a drive's root has no "." either).
        const DWORD attrs = ::GetFileAttributesW(api_path(dir).c_str());
        if (code == ERROR_FILE_NOT_FOUND && attrs != INVALID_FILE_ATTRIBUTES &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY))
            return r;
        r.error = OsError{static_cast<int>(code)};
        return r;
    }
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        r.entries.push_back(DirEntry{win::narrow(n), kind_of_attributes(data.dwFileAttributes)});
    } while (::FindNextFileW(h, &data));
    // A listing cut short is not the whole folder.
    if (::GetLastError() != ERROR_NO_MORE_FILES) r.error = last_error();
    ::FindClose(h);
    return r;
}

namespace {

// The user this process runs as; empty when it cannot be had.
std::vector<BYTE> token_user() {
    std::vector<BYTE> buffer;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
    ::CloseHandle(token);
    return buffer;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> names_below_root(const std::filesystem::path& p) {
    std::vector<std::wstring> out;
    for (const auto& part : p.relative_path())
        if (!part.empty() && part != L".") out.push_back(part.native());
    return out;
}

}  // namespace

NoLinkDir::NoLinkDir(const std::filesystem::path& path, const std::filesystem::path& base, bool create) {
    std::error_code ec;
    path_ = std::filesystem::absolute(path, ec).lexically_normal();
    const std::filesystem::path base_path = std::filesystem::absolute(base, ec).lexically_normal();
    if (path_.filename().empty() && path_.has_relative_path()) path_ = path_.parent_path();
    const std::vector<std::wstring> names = names_below_root(path_), base_names = names_below_root(base_path);
    std::size_t first_checked = 0;
    if (same_name(path_.root_path().native(), base_path.root_path().native()) &&
        base_names.size() <= names.size() &&
        std::equal(base_names.begin(), base_names.end(), names.begin(), same_name))
        first_checked = base_names.size();
    auto fail = [&](Failure f, std::optional<OsError> error, const std::filesystem::path& at) {
        failure_ = f;
        error_ = std::move(error);
        failed_at_ = at;
    };
    std::filesystem::path at = path_.root_path();
    for (std::size_t i = 0; i < names.size(); ++i) {
        at /= names[i];
        if (names[i] == L"..") {
            fail(Failure::Error, OsError{oserr::kInvalidParameter}, at);
            return;
        }
        const std::wstring api = api_path(at);
        DWORD attrs = ::GetFileAttributesW(api.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES && create && i >= first_checked &&
            is_missing_code(::GetLastError())) {
            if (::CreateDirectoryW(api.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
                attrs = ::GetFileAttributesW(api.c_str());
        }
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = ::GetLastError();
            {
                fail(is_missing_code(code) ? Failure::Missing : Failure::Error,
                     OsError{static_cast<int>(code)}, at);
                return;
            }
        }
        // A junction or a mounted volume is a reparse point as a link is.
        if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
            fail(Failure::Link, std::nullopt, at);
            return;
        }
        if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            fail(Failure::NotFolder, std::nullopt, at);
            return;
        }
        const HANDLE h = ::CreateFileW(
            api.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            fail(Failure::Error, last_error(), at);
            return;
        }
        held_.push_back(reinterpret_cast<std::intptr_t>(h));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(h, &info)) {
            fail(Failure::Error, last_error(), at);
            return;
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            fail(Failure::Link, std::nullopt, at);
            return;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            fail(Failure::NotFolder, std::nullopt, at);
            return;
        }
    }
}

NoLinkDir::~NoLinkDir() {
    for (std::intptr_t h : held_) ::CloseHandle(reinterpret_cast<HANDLE>(h));
}

HeldEntry NoLinkDir::entry(std::string_view name) const {
    // The folder's own handle, for the calls that open an entry relative to it.
    const int folder = ok() && !held_.empty() ? HandleToLong(reinterpret_cast<HANDLE>(held_.back())) : -1;
    return HeldEntry{folder, std::string(name), win::path_to_utf8(path_ / win::path_from_utf8(name))};
}

namespace {

// True when the folder's owner passes `trusted_owner` and every allowing
// entry of its access list that carries a right to change it is for a SID
// that passes `trusted_writer`.
template <typename Owner, typename Writer>
bool only_trusted_write(HANDLE folder, Owner trusted_owner, Writer trusted_writer) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    constexpr ACCESS_MASK kWrites = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                    FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER |
                                    GENERIC_WRITE | GENERIC_ALL;
    // No access list at all lets everyone in.
    bool only = owner && trusted_owner(owner) && dacl;
    for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            only = false;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            only = false;
            break;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (!(allowed->Mask & kWrites)) continue;
        only = trusted_writer(reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart)));
    }
    ::LocalFree(sd);
    return only;
}

bool is_machine_account(PSID sid) {
    return ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid);
}

// A well-known SID in a buffer of its own.
struct KnownSid {
    explicit KnownSid(WELL_KNOWN_SID_TYPE type) {
        DWORD size = sizeof bytes;
        ok = ::CreateWellKnownSid(type, nullptr, bytes, &size);
    }
    PSID sid() { return bytes; }
    BYTE bytes[SECURITY_MAX_SID_SIZE]{};
    bool ok = false;
};

}  // namespace

bool NoLinkDir::owner_only_writable() const {
    if (!ok() || held_.empty()) return false;
    const std::vector<BYTE> user_buffer = token_user();
    if (user_buffer.empty()) return false;
    const PSID user = reinterpret_cast<const TOKEN_USER*>(user_buffer.data())->User.Sid;
    auto trusted = [&](PSID sid) { return ::EqualSid(sid, user) || is_machine_account(sid); };
    return only_trusted_write(reinterpret_cast<HANDLE>(held_.back()), trusted, trusted);
}

bool NoLinkDir::machine_only_writable() const {
    if (!ok() || held_.empty()) return false;
    return only_trusted_write(reinterpret_cast<HANDLE>(held_.back()), is_machine_account, is_machine_account);
}

std::optional<OsError> create_machine_folder(const EntryRef& e) {
    const std::filesystem::path path = path_of(e);
    if (auto f = injected_fault(path, FsOp::Create)) return f;
    KnownSid admins(WinBuiltinAdministratorsSid), system(WinLocalSystemSid), users(WinBuiltinUsersSid);
    if (!admins.ok || !system.ok || !users.ok) return last_error();
    const DWORD acl_size = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                           ::GetLengthSid(admins.sid()) + ::GetLengthSid(system.sid()) +
                           ::GetLengthSid(users.sid());
    std::vector<BYTE> acl_buffer(acl_size);
    PACL acl = reinterpret_cast<PACL>(acl_buffer.data());
    constexpr DWORD kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    SECURITY_DESCRIPTOR sd{};
    if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, FILE_ALL_ACCESS, admins.sid()) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, FILE_ALL_ACCESS, system.sid()) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
                                 users.sid()) ||
        !::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&sd, admins.sid(), FALSE) ||
        !::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return last_error();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &sd, FALSE};
    if (!::CreateDirectoryW(api_path(path).c_str(), &attributes)) return last_error();
    return std::nullopt;
}

void NoLinkDir::restrict_writes_to_owner() const {}

std::optional<OsError> rename_no_replace(const EntryRef& from, const EntryRef& to) {
    const std::filesystem::path src = path_of(from);
    if (auto f = injected_fault(src, FsOp::Modify)) return f;
    if (detail::take_exdev_fault()) return OsError{oserr::kNotSameDevice};
    if (!::MoveFileExW(api_path(src).c_str(), api_path(path_of(to)).c_str(), 0)) return last_error();
    return std::nullopt;
}

}  // namespace brenvo::fs

namespace brenvo::fs {

RootedDir::RootedDir(const std::filesystem::path& root, const std::filesystem::path& below) {
    path_ = root;
    // Held without delete sharing, as NoLinkDir holds its components: none
    // can be renamed or replaced while the folder is held.
    auto hold = [&](const std::filesystem::path& at,
                    bool follow) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
        const HANDLE h =
            ::CreateFileW(api_path(at).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            fail(is_missing_code(code) ? Failure::Missing : Failure::Error, OsError{static_cast<int>(code)},
                 at);
            return std::nullopt;
        }
        held_.push_back(reinterpret_cast<std::intptr_t>(h));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(h, &info)) {
            fail(Failure::Error, last_error(), at);
            return std::nullopt;
        }
        return info;
    };
    // The root as the user chose it: a link there (or above it) is theirs.
    const auto root_info = hold(root, /*follow=*/true);
    if (!root_info) return;
    if (!(root_info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(Failure::Missing, OsError{oserr::kPathNotFound}, root);
        return;
    }
    root_device_ = root_info->dwVolumeSerialNumber;
    root_inode_ = (static_cast<std::uint64_t>(root_info->nFileIndexHigh) << 32) | root_info->nFileIndexLow;
    for (const auto& part : below) {
        const std::wstring& name = part.native();
        if (name.empty() || name == L".") continue;
        path_ /= part;
        if (name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos) {
            fail(Failure::Error, OsError{oserr::kInvalidParameter}, path_);
            return;
        }
        const DWORD attrs = ::GetFileAttributesW(api_path(path_).c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = ::GetLastError();
            fail(is_missing_code(code) ? Failure::Missing : Failure::Error, OsError{static_cast<int>(code)},
                 path_);
            return;
        }
        // A junction or a mounted volume is a reparse point as a link is.
        if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
            fail(Failure::Link, std::nullopt, path_);
            return;
        }
        if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            fail(Failure::Missing, OsError{oserr::kPathNotFound}, path_);
            return;
        }
        // Checked again on the handle: the name may have changed in between.
        const auto info = hold(path_, /*follow=*/false);
        if (!info) return;
        if (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            fail(Failure::Link, std::nullopt, path_);
            return;
        }
        if (!(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            fail(Failure::Missing, OsError{oserr::kPathNotFound}, path_);
            return;
        }
    }
}

RootedDir::~RootedDir() {
    for (std::intptr_t h : held_) ::CloseHandle(reinterpret_cast<HANDLE>(h));
}

HeldEntry RootedDir::entry(std::string_view name) const {
    return HeldEntry{-1, std::string(name), win::path_to_utf8(path_ / win::path_from_utf8(name))};
}

}  // namespace brenvo::fs
