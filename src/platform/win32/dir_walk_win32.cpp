#include <windows.h>

#include <utility>

#include "platform/dir_walk.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace brenvo::fs {
namespace {

using win32::is_missing_code;
// A link is reported by the walk and never entered.
using win32::kind_of_attributes;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Reads the identity and attributes of `path` through a handle that asks for
// no access (so neither the data's permissions nor another program's sharing
// mode stand in the way); a folder needs backup semantics to be opened at all.
bool read_identity(const std::wstring& path, bool follow_link, WalkIdentity& id, DWORD& attrs) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    if (!ok) {
        ::SetLastError(code);
        return false;
    }
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    attrs = info.dwFileAttributes;
    return true;
}

// The folder itself as the API opens it: a drive's root keeps its separator
// ("\\?\C:" alone names the volume, not its root folder).
std::wstring self_path(const std::wstring& folder) {
    if (!folder.empty() && folder.back() == L':') return folder + L'\\';
    return folder;
}

}  // namespace

// Every folder is named by the "\\?\" form of its absolute path: the walk
// reaches folders far deeper than MAX_PATH, and the names it appends come
// from listings, so they never hold "." or ".." that the API would otherwise
// have cleaned.
WalkRootStatus WalkFolder::open_root(const std::filesystem::path& root, bool follow_link, std::string& text) {
    close();
    std::wstring full = root.native();
    if (full.rfind(L"\\\\?\\", 0) != 0) {
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(root, ec);
        if (ec) return WalkRootStatus::Unreadable;
        const std::wstring normal = abs.lexically_normal().native();
        full = normal.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + normal.substr(2) : L"\\\\?\\" + normal;
    }
    while (!full.empty() && is_separator(full.back())) full.pop_back();
    const std::wstring self = self_path(full);

    // The name's own attributes tell a link: Wine opens what a Unix link
    // leads to even through a handle asked not to follow it.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(self.c_str(), GetFileExInfoStandard, &data))
        return is_missing_code(::GetLastError()) ? WalkRootStatus::Missing : WalkRootStatus::Unreadable;
    const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (link && !follow_link) return WalkRootStatus::NotDirectory;
    if (!link && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return WalkRootStatus::NotDirectory;

    DWORD attrs = 0;
    if (!read_identity(self, follow_link, id_, attrs)) {
        const DWORD code = ::GetLastError();
        // A dangling link at the root is there, just not a folder.
        if (is_missing_code(code)) return link ? WalkRootStatus::NotDirectory : WalkRootStatus::Missing;
        return WalkRootStatus::Unreadable;
    }
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return WalkRootStatus::NotDirectory;
    path_ = std::move(full);
    open_ = true;

    std::wstring shown = root.native();
    while (!shown.empty() && is_separator(shown.back())) shown.pop_back();
    text = win::narrow(shown);
    return WalkRootStatus::Open;
}

void WalkFolder::list(std::vector<ListedEntry>& out) {
    if (!open_) return;
    const std::wstring pattern = path_ + L"\\*";
    WIN32_FIND_DATAW data{};
    // No short names asked for, and the listing fetched in large blocks.
    HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    // Vanished, refused, or (a drive's root has no "." entry) empty.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        ListedEntry& r = out.emplace_back();
        r.wide_name = n;
        r.name = win::narrow(r.wide_name);
        r.kind = kind_of_attributes(data.dwFileAttributes);
        r.has_size = true;
        if (r.kind == FileKind::Regular)
            r.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (::FindNextFileW(h, &data));
    // A listing cut short mid-way keeps what it gave: the rest is skipped as
    // a folder that vanished would be.
    ::FindClose(h);
}

bool WalkFolder::open_child(const ListedEntry& e, WalkFolder& child) const {
    child.close();
    if (!open_) return false;
    std::wstring path = path_ + L'\\' + e.wide_name;
    DWORD attrs = 0;
    if (!read_identity(path, /*follow_link=*/false, child.id_, attrs)) return false;
    // Swapped for a file or a link since it was listed.
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY) || (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    child.path_ = std::move(path);
    child.open_ = true;
    return true;
}

bool WalkFolder::identity(WalkIdentity& out) const {
    if (!open_) return false;
    out = id_;
    return true;
}

bool WalkFolder::examine(const ListedEntry& e, EntryStat& out, bool file_identity) const {
    out.kind = e.kind;
    out.size = e.size;
    out.id = {};
    if (e.kind != FileKind::Regular || !file_identity) return true;
    DWORD attrs = 0;
    if (!read_identity(path_ + L'\\' + e.wide_name, /*follow_link=*/false, out.id, attrs)) return false;
    out.kind = kind_of_attributes(attrs);
    if (out.kind != FileKind::Regular) out.size = 0;
    return true;
}

int WalkFolder::entry_fd() const {
    return -1;
}

void WalkFolder::close() {
    open_ = false;
}

std::vector<WalkIdentity> folder_identities(const std::vector<std::filesystem::path>& folders) {
    std::vector<WalkIdentity> ids;
    for (const auto& p : folders) {
        WalkIdentity id;
        DWORD attrs = 0;
        if (read_identity(win32::api_path(p), /*follow_link=*/true, id, attrs) &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY))
            ids.push_back(id);
    }
    return ids;
}

}  // namespace brenvo::fs
