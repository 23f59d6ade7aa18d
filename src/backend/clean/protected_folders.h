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
//  - a folder below the user's own document folders (Desktop, Documents,
//    Downloads, Music, Pictures, Videos) or Public's: what lies there is the
//    user's, never junk;
//  - this program's own folders (the one holding its data root, the one
//    holding its settings, the machine's store, the platform layer's own
//    state, the program's own folder), a folder inside one, or a folder
//    holding one.
//  - on this machine, a place outside the drives of the Windows profile the
//    program works on (platform/win_env.h): the user's own files, never the
//    profile's.
// Two paths name one folder when the file system says so: by the folders'
// identity (platform/fs.h) wherever both exist, so that short names,
// junctions, subst drives and "\\?\" forms are seen through; by their names
// otherwise, with links resolved as far as they exist and every letter
// folded as Windows folds it (not only ASCII's). A folder lies inside
// another when a name of its path does, or when the folder it really is
// does (fs::folder_ancestry): a bind mount or any second name of a folder
// inside Documents is inside Documents.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace brenvo {

// Identities already read, by path: the folders of one run of checks share
// most of their ancestors, and each read opens the folder.
using FolderIdentities = std::map<std::filesystem::path, std::optional<fs::FileIdentity>>;

// A folder as the checks above compare it: its names and the identities of
// it and of each folder holding it, read once (through `known` when given).
class FolderPlace {
public:
    explicit FolderPlace(const std::filesystem::path& p, FolderIdentities* known = nullptr);
    bool same(const FolderPlace& other) const;
    bool within(const FolderPlace& outer, bool or_equal) const;
    // How many of its names lie below `outer` when it is `outer` or inside it.
    std::optional<std::size_t> names_below(const FolderPlace& outer) const;
    // The folder it really is lies inside `outer` (or is it, with
    // `or_equal`), whatever its path names: by the folders holding it.
    bool really_within(const FolderPlace& outer, bool or_equal) const;
    // Its own identity, when it exists.
    const std::optional<fs::FileIdentity>& identity() const;

    std::filesystem::path path;

private:
    // Its first `count` names name `other`.
    bool prefix_is(std::size_t count, const FolderPlace& other) const;
    std::vector<std::string> names_;                    // folded, root first
    std::vector<std::optional<fs::FileIdentity>> ids_;  // of the path of the first k + 1 names
    // fs::folder_ancestry of the path, read at its first use.
    mutable std::optional<std::optional<std::vector<fs::FileIdentity>>> ancestry_;
};

// The drives of the profile the program works on, resolved once for a run of
// checks (platform/win_env.h: profile_drives_bound_places).
class ProfileDrives {
public:
    ProfileDrives();
    // Why `p` is no place of the profile's ("不在 Windows 配置的磁盘中（C 盘：
    // /srv/profile/C）"), or absent when it lies on one of the profile's
    // drives, and always where the drives bound nothing (Windows). Decided
    // by the folder it really is: a link or a mount inside a drive that
    // leads out of it leads out. A place that does not exist is where the
    // nearest folder on its path that does is.
    std::optional<std::string> refusal(const std::filesystem::path& p) const;
    // The reason alone, "不在 Windows 配置的磁盘中", and the drives it names,
    // "（C 盘：/srv/profile/C）": the refusal is the two together.
    static constexpr std::string_view kOutside = "不在 Windows 配置的磁盘中";
    std::string drives_text() const;

private:
    bool bound_ = false;
    std::vector<std::optional<fs::FileIdentity>> drives_;
    std::string listing_;  // "C 盘：/srv/profile/C"
};

// The absolute path with links resolved as far as it exists, without a
// trailing separator; absent when it cannot be resolved.
std::optional<std::filesystem::path> resolved_folder_path(const std::filesystem::path& p);

// `inner` lies inside `outer` (or is it, with `or_equal`), as the file
// system sees them (above).
// Only tests call it: they hold the location tables to the filter's own comparison.
bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal);

struct ShellFolder {
    std::string name;            // what names it: a variable ("ProgramFiles") or a known folder ("文档")
    std::filesystem::path path;  // resolved
};
// The shell folders of this machine, resolved; with `with_temp` also the
// folders TEMP and TMP name (a residue is never the temporary folder, while
// the junk clean exists to empty it).
std::vector<ShellFolder> shell_folders(bool with_temp);

// This program's own folders: the one holding its data root, the one
// holding the settings file at `settings_path`, the machine's store, the
// platform layer's state (platform/state_folders.h) and the folder of the
// running program.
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
    const std::vector<FolderPlace>& shell_places() const { return shell_places_; }  // of shell(), one for one
    // A place compared through the identities this check has read; one
    // thread at a time.
    FolderPlace place_of(const std::filesystem::path& p) const { return FolderPlace(p, &known_); }

private:
    mutable FolderIdentities known_;
    std::vector<ShellFolder> shell_;
    std::vector<FolderPlace> shell_places_;  // of shell_, one for one
    std::vector<ShellFolder> documents_;     // the user's and Public's document folders
    std::vector<FolderPlace> document_places_;
    std::vector<FolderPlace> own_;          // resolved
    std::vector<FolderPlace> drive_roots_;  // the folders standing for drives here, resolved
    bool own_unresolved_ = false;
    ProfileDrives profile_;
};

}  // namespace brenvo
