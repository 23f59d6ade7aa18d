#include "backend/clean/protected_folders.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/state_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"

namespace brenvo {
namespace {

// The shell folders the Windows environment names; with the known folders,
// the roots that the system and every program share.
constexpr std::string_view kShellFolderVariables[] = {"ProgramFiles",
                                                      "ProgramFiles(x86)",
                                                      "ProgramW6432",
                                                      "CommonProgramFiles",
                                                      "CommonProgramFiles(x86)",
                                                      "CommonProgramW6432",
                                                      "ProgramData",
                                                      "ALLUSERSPROFILE",
                                                      "APPDATA",
                                                      "LOCALAPPDATA",
                                                      "USERPROFILE",
                                                      "PUBLIC",
                                                      "SystemRoot",
                                                      "windir",
                                                      "OneDrive"};
constexpr std::string_view kTempVariables[] = {"TEMP", "TMP"};

struct NamedKnownFolder {
    KnownFolder folder;
    std::string_view name;
};
constexpr NamedKnownFolder kShellKnownFolders[] = {{KnownFolder::Profile, "用户文件夹"},
                                                   {KnownFolder::Desktop, "桌面"},
                                                   {KnownFolder::Documents, "文档"},
                                                   {KnownFolder::Downloads, "下载"},
                                                   {KnownFolder::Music, "音乐"},
                                                   {KnownFolder::Pictures, "图片"},
                                                   {KnownFolder::Videos, "视频"},
                                                   {KnownFolder::Public, "公共目录"},
                                                   {KnownFolder::RoamingAppData, "AppData\\Roaming"},
                                                   {KnownFolder::LocalAppData, "AppData\\Local"},
                                                   {KnownFolder::Startup, "启动"},
                                                   {KnownFolder::CommonStartup, "公用启动"}};

// A name as Windows compares folder names: every letter folded to its
// upper case, as the file system's own table does, not only ASCII's.
std::string folder_name_key(const std::filesystem::path& name) {
    return name_fold_key(path_text(name));
}

// The path without a "\\?\" prefix, which names the same place as the plain form.
std::filesystem::path without_long_prefix(const std::filesystem::path& p) {
#ifdef _WIN32
    const std::wstring& text = p.native();
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) return std::filesystem::path(L"\\\\" + text.substr(8));
    if (text.rfind(L"\\\\?\\", 0) == 0) return std::filesystem::path(text.substr(4));
#endif
    return p;
}

void add_shell_folder(std::vector<ShellFolder>& out, std::string_view name,
                      const std::optional<std::filesystem::path>& folder, FolderReads& reads) {
    if (!folder) return;
    if (const auto& r = reads.resolved(*folder)) out.push_back({std::string(name), *r});
}

std::vector<ShellFolder> shell_folders_read(bool with_temp, FolderReads& reads) {
    std::vector<ShellFolder> out;
    for (std::string_view name : kShellFolderVariables)
        add_shell_folder(out, name, windows_env_folder(name), reads);
    if (with_temp)
        for (std::string_view name : kTempVariables)
            add_shell_folder(out, name, windows_env_folder(name), reads);
    for (const NamedKnownFolder& f : kShellKnownFolders)
        add_shell_folder(out, f.name, known_folder_path(f.folder), reads);
    return out;
}

constexpr std::string_view kPlaceUnknown = "无法确定它实际所在的位置";

bool is_root(const std::filesystem::path& p) {
    return p == p.root_path() || p.parent_path() == p;
}

// The user's own document folders, and Public's: nothing below them is junk.
constexpr NamedKnownFolder kDocumentFolders[] = {
    {KnownFolder::Desktop, "桌面"}, {KnownFolder::Documents, "文档"}, {KnownFolder::Downloads, "下载"},
    {KnownFolder::Music, "音乐"},   {KnownFolder::Pictures, "图片"},  {KnownFolder::Videos, "视频"}};
struct PublicFolder {
    std::string_view folder, name;
};
constexpr PublicFolder kPublicDocumentFolders[] = {{"Desktop", "公共桌面"},   {"Documents", "公共文档"},
                                                   {"Downloads", "公共下载"}, {"Music", "公共音乐"},
                                                   {"Pictures", "公共图片"},  {"Videos", "公共视频"}};

}  // namespace

const std::optional<fs::FileIdentity>& FolderReads::identity(const std::filesystem::path& p) {
    auto [at, added] = identities_.try_emplace(p);
    if (added) at->second = fs::file_identity(p);
    return at->second;
}

const std::optional<std::vector<fs::FileIdentity>>& FolderReads::ancestry(const std::filesystem::path& p) {
    auto [at, added] = ancestries_.try_emplace(p);
    if (added) at->second = fs::folder_ancestry(p, &identities_);
    return at->second;
}

const std::optional<std::filesystem::path>& FolderReads::resolved(const std::filesystem::path& p) {
    auto [at, added] = resolved_.try_emplace(p);
    if (added) at->second = resolved_folder_path(p);
    return at->second;
}

FolderPlace::FolderPlace(const std::filesystem::path& p, FolderReads* reads) : path(p), reads_(reads) {
    std::filesystem::path prefix;
    for (const auto& part : without_long_prefix(p)) {
        prefix /= part;
        names_.push_back(folder_name_key(part));
        // "C:" alone is the drive's current folder, not its root: no identity.
        if (!prefix.is_absolute()) {
            ids_.push_back(std::nullopt);
        } else {
            ids_.push_back(reads ? reads->identity(prefix) : fs::file_identity(prefix));
        }
    }
}

bool FolderPlace::prefix_is(std::size_t count, const FolderPlace& other) const {
    if (count == 0 || count > names_.size() || other.names_.empty()) return false;
    const std::optional<fs::FileIdentity>& mine = ids_[count - 1];
    const std::optional<fs::FileIdentity>& theirs = other.ids_.back();
    if (mine && theirs) return *mine == *theirs;
    return count == other.names_.size() &&
           std::equal(other.names_.begin(), other.names_.end(), names_.begin());
}

std::optional<std::size_t> FolderPlace::names_below(const FolderPlace& outer) const {
    for (std::size_t count = names_.size(); count > 0; --count)
        if (prefix_is(count, outer)) return names_.size() - count;
    return std::nullopt;
}

bool FolderPlace::within(const FolderPlace& outer, bool or_equal) const {
    const std::optional<std::size_t> below = names_below(outer);
    if (below && (or_equal || *below > 0)) return true;
    return really_within(outer, or_equal);
}

const std::optional<fs::FileIdentity>& FolderPlace::identity() const {
    static const std::optional<fs::FileIdentity> kNone;
    return ids_.empty() ? kNone : ids_.back();
}

const std::optional<std::vector<fs::FileIdentity>>& FolderPlace::ancestry() const {
    if (reads_) return reads_->ancestry(path);
    if (!ancestry_) ancestry_ = fs::folder_ancestry(path);
    return *ancestry_;
}

bool FolderPlace::really_within(const FolderPlace& outer, bool or_equal) const {
    const std::optional<fs::FileIdentity>& id = outer.identity();
    if (!id) return false;
    const std::optional<std::vector<fs::FileIdentity>>& ancestry = this->ancestry();
    if (!ancestry) return false;
    const std::vector<fs::FileIdentity>& chain = *ancestry;
    for (std::size_t i = or_equal ? 0 : 1; i < chain.size(); ++i)
        if (chain[i] == *id) return true;
    return false;
}

ProfileDrives::ProfileDrives() : bound_(profile_drives_bound_places()) {
    if (!bound_) return;
    for (const auto& [letter, folder] : windows_environment().mapped_drives()) {
        drives_.push_back(fs::file_identity(folder));
        if (!listing_.empty()) listing_ += "；";
        listing_ += std::string(1, letter) + " 盘：" + path_text(folder);
    }
}

std::string ProfileDrives::drives_text() const {
    return "（" + (listing_.empty() ? std::string("配置中没有磁盘") : listing_) + "）";
}

std::optional<std::string> ProfileDrives::refusal(const std::filesystem::path& p) const {
    FolderReads reads;
    return refusal(p, reads);
}

std::optional<std::string> ProfileDrives::refusal(const std::filesystem::path& p, FolderReads& reads) const {
    if (!bound_) return std::nullopt;
    const std::string outside = std::string(kOutside) + drives_text();
    const std::optional<std::filesystem::path>& resolved = reads.resolved(p);
    if (!resolved) return std::string(kPlaceUnknown);
    std::filesystem::path at = *resolved;
    while (!fs::path_exists(at)) {
        if (at.parent_path() == at || at.empty()) return outside;
        at = at.parent_path();
    }
    const std::optional<std::vector<fs::FileIdentity>>& chain = reads.ancestry(at);
    if (!chain) return std::string(kPlaceUnknown);
    for (const fs::FileIdentity& id : *chain)
        for (const std::optional<fs::FileIdentity>& drive : drives_)
            if (drive && *drive == id) return std::nullopt;
    return outside;
}

bool FolderPlace::same(const FolderPlace& other) const {
    return prefix_is(names_.size(), other);
}

std::optional<std::filesystem::path> resolved_folder_path(const std::filesystem::path& p) {
    const std::filesystem::path plain = without_long_prefix(p);
    if (plain.empty() || !plain.is_absolute()) return std::nullopt;
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(plain, ec);
    if (ec) return std::nullopt;
    out = out.lexically_normal();
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal) {
    return FolderPlace(inner).within(FolderPlace(outer), or_equal);
}

bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal,
                   FolderReads& reads) {
    return FolderPlace(inner, &reads).within(FolderPlace(outer, &reads), or_equal);
}

std::vector<ShellFolder> shell_folders(bool with_temp) {
    FolderReads reads;
    return shell_folders_read(with_temp, reads);
}

std::vector<std::filesystem::path> own_program_folders(const std::filesystem::path& settings_path) {
    // The quarantine, the backups and the disabled startup entries live
    // under data_root_dir's parent; the settings beside settings_path.
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    out.push_back(std::filesystem::absolute(data_root_dir().parent_path(), ec));
    if (!settings_path.empty()) out.push_back(std::filesystem::absolute(settings_path, ec).parent_path());
    // The machine's store of switched-off startup files, beside the user's.
    if (std::optional<std::filesystem::path> machine = machine_data_dir())
        out.push_back(std::filesystem::absolute(*machine, ec));
    // What the platform layer keeps (here the registry stand-in and the
    // profile's variables), and the program itself with the helpers and
    // libraries beside it.
    for (const auto& folder : platform_state_folders()) out.push_back(std::filesystem::absolute(folder, ec));
    const std::variant<std::string, OsError> exe = current_executable_path();
    if (const std::string* path = std::get_if<std::string>(&exe))
        out.push_back(path_from_utf8(*path).parent_path());
    return out;
}

ProtectedFolders::ProtectedFolders(bool with_temp, const std::vector<std::filesystem::path>& own_folders)
    : shell_(shell_folders_read(with_temp, reads_)) {
    for (const ShellFolder& s : shell_) shell_places_.push_back(place_of(s.path));
    for (const auto& own : own_folders) {
        if (const auto& r = reads_.resolved(own))
            own_.push_back(place_of(*r));
        else
            own_unresolved_ = true;
    }
    // The folders standing for drive letters here, and the roots the shell
    // folders stand on: a junction or a bind mount of one is a root too.
    const WindowsEnvironment& env = windows_environment();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::optional<std::filesystem::path> drive = env.drive_folder(letter);
        if (!drive) continue;
        if (const auto& r = reads_.resolved(*drive)) drive_roots_.push_back(place_of(*r));
    }
    for (const ShellFolder& s : shell_) drive_roots_.push_back(place_of(s.path.root_path()));
    // What lies below these is the user's own, never junk.
    for (const NamedKnownFolder& f : kDocumentFolders)
        add_shell_folder(documents_, f.name, known_folder_path(f.folder), reads_);
    std::vector<std::filesystem::path> publics;
    for (const ShellFolder& s : shell_)
        if (s.name == "PUBLIC" || s.name == "公共目录") publics.push_back(s.path);
    for (const auto& public_folder : publics)
        for (const PublicFolder& f : kPublicDocumentFolders)
            add_shell_folder(documents_, f.name, public_folder / std::filesystem::path(std::string(f.folder)),
                             reads_);
    for (const ShellFolder& d : documents_) document_places_.push_back(place_of(d.path));
}

std::optional<std::string> ProtectedFolders::refusal(const std::filesystem::path& folder) const {
    const std::optional<std::filesystem::path>& p = reads_.resolved(folder);
    if (!p) return std::string(kPlaceUnknown);
    const FolderPlace place = place_of(*p);
    if (is_root(*p) || place.same(place_of(p->root_path())) ||
        std::any_of(drive_roots_.begin(), drive_roots_.end(),
                    [&](const FolderPlace& d) { return place.same(d); }))
        return "是磁盘的根目录";
    for (std::size_t i = 0; i < shell_.size(); ++i)
        if (place.same(shell_places_[i])) return "是共享文件夹“" + shell_[i].name + "”";
    // Public's document folders are the user's as much as the folders below them.
    for (std::size_t i = 0; i < documents_.size(); ++i)
        if (place.same(document_places_[i])) return "是共享文件夹“" + documents_[i].name + "”";
    // Of the shell folders it holds, the outermost says most (the profile
    // rather than the AppData folders in it).
    const ShellFolder* held = nullptr;
    for (std::size_t i = 0; i < shell_.size(); ++i) {
        const ShellFolder& s = shell_[i];
        if (shell_places_[i].within(place, /*or_equal=*/false) &&
            (!held || std::distance(s.path.begin(), s.path.end()) <
                          std::distance(held->path.begin(), held->path.end())))
            held = &s;
    }
    if (held) return "包含共享文件夹“" + held->name + "”（" + path_text(held->path) + "）";
    for (std::size_t i = 0; i < documents_.size(); ++i)
        if (place.within(document_places_[i], /*or_equal=*/false))
            return "位于用户文件夹“" + documents_[i].name + "”中（" + path_text(documents_[i].path) + "）";
    if (own_unresolved_) return "无法确定本程序自己的数据文件夹";
    for (const FolderPlace& own : own_) {
        if (own.within(place, /*or_equal=*/true))
            return "包含本程序自己的数据（" + path_text(own.path) + "）";
        if (place.within(own, /*or_equal=*/false))
            return "位于本程序自己的数据文件夹中（" + path_text(own.path) + "）";
    }
    // Last, what holds for any other place of the user's.
    return profile_.refusal(*p, reads_);
}

}  // namespace brenvo
