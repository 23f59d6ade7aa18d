#include "backend/clean/protected_folders.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/known_folders.h"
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

// Component texts as Windows compares folder names: ASCII letters folded.
bool same_folder_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ascii_lowered(path_text(a)) == ascii_lowered(path_text(b));
}

void add_shell_folder(std::vector<ShellFolder>& out, std::string_view name,
                      const std::optional<std::filesystem::path>& folder) {
    if (!folder) return;
    if (auto r = resolved_folder_path(*folder)) out.push_back({std::string(name), std::move(*r)});
}

bool is_root(const std::filesystem::path& p) {
    return p == p.root_path() || p.parent_path() == p;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return folder_within(a, b, /*or_equal=*/true) && folder_within(b, a, /*or_equal=*/true);
}

}  // namespace

std::optional<std::filesystem::path> resolved_folder_path(const std::filesystem::path& p) {
    if (p.empty() || !p.is_absolute()) return std::nullopt;
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    out = out.lexically_normal();
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal) {
    auto i = inner.begin(), o = outer.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || !same_folder_name(*i, *o)) return false;
    return or_equal || i != inner.end();
}

std::vector<ShellFolder> shell_folders(bool with_temp) {
    std::vector<ShellFolder> out;
    for (std::string_view name : kShellFolderVariables) add_shell_folder(out, name, windows_env_folder(name));
    if (with_temp)
        for (std::string_view name : kTempVariables) add_shell_folder(out, name, windows_env_folder(name));
    for (const NamedKnownFolder& f : kShellKnownFolders)
        add_shell_folder(out, f.name, known_folder_path(f.folder));
    return out;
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
    return out;
}

ProtectedFolders::ProtectedFolders(bool with_temp, const std::vector<std::filesystem::path>& own_folders)
    : shell_(shell_folders(with_temp)) {
    for (const auto& own : own_folders) {
        if (auto r = resolved_folder_path(own))
            own_.push_back(std::move(*r));
        else
            own_unresolved_ = true;
    }
    // The folders standing for drive letters here; a drive that is simply a
    // drive ("C:\") is a root by its form already.
    const WindowsEnvironment& env = windows_environment();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::optional<std::filesystem::path> drive = env.drive_folder(letter);
        if (!drive || is_root(*drive)) continue;
        if (auto r = resolved_folder_path(*drive)) drive_roots_.push_back(std::move(*r));
    }
}

std::optional<std::string> ProtectedFolders::refusal(const std::filesystem::path& folder) const {
    const std::optional<std::filesystem::path> p = resolved_folder_path(folder);
    if (!p) return "无法确定它实际所在的位置";
    if (is_root(*p) || std::any_of(drive_roots_.begin(), drive_roots_.end(),
                                   [&](const std::filesystem::path& d) { return same_folder(*p, d); }))
        return "是磁盘的根目录";
    for (const ShellFolder& s : shell_)
        if (same_folder(*p, s.path)) return "是共享文件夹“" + s.name + "”";
    // Of the shell folders it holds, the outermost says most (the profile
    // rather than the AppData folders in it).
    const ShellFolder* held = nullptr;
    for (const ShellFolder& s : shell_)
        if (folder_within(s.path, *p, /*or_equal=*/false) &&
            (!held || std::distance(s.path.begin(), s.path.end()) <
                          std::distance(held->path.begin(), held->path.end())))
            held = &s;
    if (held) return "包含共享文件夹“" + held->name + "”（" + path_text(held->path) + "）";
    if (own_unresolved_) return "无法确定本程序自己的数据文件夹";
    for (const auto& own : own_) {
        if (folder_within(own, *p, /*or_equal=*/true))
            return "包含本程序自己的数据（" + path_text(own) + "）";
        if (folder_within(*p, own, /*or_equal=*/false))
            return "位于本程序自己的数据文件夹中（" + path_text(own) + "）";
    }
    return std::nullopt;
}

}  // namespace brenvo
