// The folders holding a folder as the file system holds them (platform/fs.h).
//
// The system names an open folder by where it really is: its final path,
// with every junction and link on the way resolved and a subst drive or a
// folder a volume is mounted on replaced by the volume's own name. The
// folders of that path, each opened in turn, are its ancestors. Under Wine
// each identity read asks another process for the volume's serial number,
// which costs far more than the open: what a caller has read already
// (IdentityMemo) is not read again.
#include <windows.h>

#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "platform/win32/fs_win32.h"

namespace brenvo::fs {
namespace {

using win32::Handle;

// Opened for no access, as file_info opens: readable wherever the folder's
// metadata is, whatever sharing another program asked for.
HANDLE open_followed(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileIdentity> identity_of(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::wstring> final_path(HANDLE h, DWORD volume) {
    std::wstring text(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, text.data(), static_cast<DWORD>(text.size()),
                                                    FILE_NAME_NORMALIZED | volume);
        if (n == 0) return std::nullopt;
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(n + 1);
    }
    return std::nullopt;
}

// Where the root of a final path ends: after "\\?\C:\", "\\?\UNC\server\share\"
// or "\\?\Volume{...}\" (and the same without the prefix).
std::size_t root_length(const std::wstring& t) {
    std::size_t start = t.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
    if (t.size() >= start + 3 && t[start + 1] == L':' && t[start + 2] == L'\\') return start + 3;
    std::size_t skip = 1;  // the volume's name
    if (t.compare(start, 4, L"UNC\\") == 0) {
        start += 4;
        skip = 2;  // the server and the share
    } else if (start == 0 && t.rfind(L"\\\\", 0) == 0) {
        start = 2;
        skip = 2;
    }
    std::size_t at = start;
    for (std::size_t i = 0; i < skip; ++i) {
        at = t.find(L'\\', at);
        if (at == std::wstring::npos) return t.size();
        ++at;
    }
    return at;
}

// A name the system reads as itself in a plain path: one that ends in a dot
// or a blank, or a device's name ("NUL", "COM1.txt"), leads elsewhere there.
bool plain_path_keeps(std::wstring_view name) {
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(::towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return false;
    const bool numbered = stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0);
    return !(numbered && ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == L'\u00B9' ||
                          stem[3] == L'\u00B2' || stem[3] == L'\u00B3'));
}

// The name a path gives a folder of a final path: without the "\\?\"
// prefix of a drive's or a share's path, where that names the same folder
// (a volume's own name keeps it).
std::filesystem::path plain_name(const std::wstring& final_text, std::size_t root) {
    std::wstring plain;
    if (final_text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        plain = L"\\\\" + final_text.substr(8);
    else if (final_text.rfind(L"\\\\?\\", 0) == 0 && final_text.size() >= 6 && final_text[5] == L':')
        plain = final_text.substr(4);
    else
        return std::filesystem::path(final_text);
    for (std::size_t at = root; at < final_text.size();) {
        std::size_t end = final_text.find(L'\\', at);
        if (end == std::wstring::npos) end = final_text.size();
        if (!plain_path_keeps(std::wstring_view(final_text).substr(at, end - at)))
            return std::filesystem::path(final_text);
        at = end + 1;
    }
    return std::filesystem::path(plain);
}

// The identity `known` holds for `name`, else the one `read` gives, kept
// there where file_identity of the name would give it too (it gives none
// for a file the system numbers 0 on volume 0).
template <typename Read>
std::optional<FileIdentity> known_or_read(IdentityMemo* known, const std::filesystem::path& name, Read read) {
    if (known)
        if (auto at = known->find(name); at != known->end() && at->second) return at->second;
    std::optional<FileIdentity> id = read();
    if (known && id && (id->device != 0 || id->inode != 0)) (*known)[name] = id;
    return id;
}

}  // namespace

std::optional<std::vector<FileIdentity>> folder_ancestry(const std::filesystem::path& p,
                                                         IdentityMemo* known) {
    if (p.empty()) return std::nullopt;
    Handle h(open_followed(win32::api_path(p)));
    if (!h.ok()) return std::nullopt;
    const std::optional<FileIdentity> own = known_or_read(known, p, [&] { return identity_of(h.get()); });
    if (!own) return std::nullopt;
    // A volume without a drive letter has no DOS path: its own name then.
    std::optional<std::wstring> path = final_path(h.get(), VOLUME_NAME_DOS);
    if (!path) path = final_path(h.get(), VOLUME_NAME_GUID);
    if (!path) return std::nullopt;
    std::vector<FileIdentity> out{*own};
    std::wstring text = *path;
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    const std::size_t root = root_length(text + L'\\');
    while (text.size() > root) {
        std::size_t cut = text.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut + 1 < root) break;
        text.resize(cut + 1 == root ? root : cut);
        const std::optional<FileIdentity> id = known_or_read(known, plain_name(text, root), [&] {
            Handle up(open_followed(text));
            return up.ok() ? identity_of(up.get()) : std::nullopt;
        });
        if (!id) return std::nullopt;
        if (!(*id == out.back())) out.push_back(*id);
        if (text.size() == root) break;
    }
    return out;
}

}  // namespace brenvo::fs
