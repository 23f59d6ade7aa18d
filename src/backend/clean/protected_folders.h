#pragma once
// Meant to be shared: the folders no clean ever takes whole, whatever an
// environment variable or a registry text names. The junk locations (a TEMP
// set to the profile must not empty the user's documents into the
// quarantine) and the uninstall residues are both held to it:
//  - a drive's root;
//  - a shell folder, or a folder holding one: the profile and the user's
//    folders in it (Desktop, Documents, Downloads, Music, Pictures, Videos),
//    the application-data roots, Program Files and Common Files,
//    ProgramData, Public, Windows, OneDrive, the Startup folders, as the
//    Windows environment and the known folders name them;
//  - this program's own folders (the one holding its data root, the one
//    holding its settings), a folder inside one, or a folder holding one.
// Paths are compared with links resolved as far as they exist, folder names
// without regard to ASCII letter case, as Windows compares them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brenvo {

// The absolute path with links resolved as far as it exists, without a
// trailing separator; absent when it cannot be resolved.
std::optional<std::filesystem::path> resolved_folder_path(const std::filesystem::path& p);

// `inner` lies inside `outer` (or is it, with `or_equal`), component by
// component, folder names compared as Windows compares them.
bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal);

struct ShellFolder {
    std::string name;            // what names it: a variable ("ProgramFiles") or a known folder ("文档")
    std::filesystem::path path;  // resolved
};
// The shell folders of this machine, resolved; with `with_temp` also the
// folders TEMP and TMP name (a residue is never the temporary folder, while
// the junk clean exists to empty it).
std::vector<ShellFolder> shell_folders(bool with_temp);

// This program's own folders: the one holding its data root, and the one
// holding the settings file at `settings_path`.
std::vector<std::filesystem::path> own_program_folders(const std::filesystem::path& settings_path);

// The rule above, with the shell and own folders resolved once for a run of
// checks.
class ProtectedFolders {
public:
    ProtectedFolders(bool with_temp, const std::vector<std::filesystem::path>& own_folders);

    // Why `folder` must not be taken whole (for example "是共享文件夹“文档”"),
    // or absent when nothing protects it. A folder whose place cannot be
    // resolved is refused, and so is every folder while one of the own
    // folders cannot be.
    std::optional<std::string> refusal(const std::filesystem::path& folder) const;

    const std::vector<ShellFolder>& shell() const { return shell_; }

private:
    std::vector<ShellFolder> shell_;
    std::vector<std::filesystem::path> own_;          // resolved
    std::vector<std::filesystem::path> drive_roots_;  // the folders standing for drives here, resolved
    bool own_unresolved_ = false;
};

}  // namespace brenvo
