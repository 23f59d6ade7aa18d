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

// What one run of checks has read of the folders it compares, each by path
// and once: the folders of one run share most of their ancestors, the
// checks of one run ask about the same folders again and again, and each
// read opens a folder (under Wine, slowly). For as long as it is kept, a
// path read once stands for what it named then: a folder that is made,
// removed, moved or swapped for a link while it is kept is seen as it was.
// So it is kept for one run of checks only, before anything is moved; the
// moves themselves act through folders held open (platform/fs.h), not
// through what a check read.
class FolderReads {
public:
    // fs::file_identity
    const std::optional<fs::FileIdentity>& identity(const std::filesystem::path& p);
    // fs::folder_ancestry, which takes the identities read here from identity()
    // and adds its own
    const std::optional<std::vector<fs::FileIdentity>>& ancestry(const std::filesystem::path& p);
    // resolved_folder_path
    const std::optional<std::filesystem::path>& resolved(const std::filesystem::path& p);

private:
    fs::IdentityMemo identities_;
    std::map<std::filesystem::path, std::optional<std::vector<fs::FileIdentity>>> ancestries_;
    std::map<std::filesystem::path, std::optional<std::filesystem::path>> resolved_;
};

// A folder as the checks above compare it: its names and the identities of
// it and of each folder holding it, read once (through `reads` when given,
// which must then outlive it).
class FolderPlace {
public:
    explicit FolderPlace(const std::filesystem::path& p, FolderReads* reads = nullptr);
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
    std::vector<std::string> names_;  // folded, root first
    // fs::folder_ancestry of the path, read at its first use.
    const std::optional<std::vector<fs::FileIdentity>>& ancestry() const;
    std::vector<std::optional<fs::FileIdentity>> ids_;  // of the path of the first k + 1 names
    FolderReads* reads_ = nullptr;
    mutable std::optional<std::optional<std::vector<fs::FileIdentity>>> ancestry_;  // without reads_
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
    // The same, through what a run of checks has read.
    std::optional<std::string> refusal(const std::filesystem::path& p, FolderReads& reads) const;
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
// system sees them (above); the second form through what a run of checks
// has read.
// Only tests call them: they hold the location tables to the filter's own comparison.
bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal);
bool folder_within(const std::filesystem::path& inner, const std::filesystem::path& outer, bool or_equal,
                   FolderReads& reads);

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
// checks: every check of one run (the location tables of one scan, say)
// goes through one of these, so that each folder is read once in the run
// (FolderReads, and what it assumes).
class ProtectedFolders {
public:
    ProtectedFolders(bool with_temp, const std::vector<std::filesystem::path>& own_folders);
    // Its places read through its own reads_.
    ProtectedFolders(const ProtectedFolders&) = delete;
    ProtectedFolders& operator=(const ProtectedFolders&) = delete;

    // Why `folder` must not be taken whole (for example "是共享文件夹“文档”"),
    // or absent when nothing protects it. A folder whose place cannot be
    // resolved is refused, and so is every folder while one of the own
    // folders cannot be.
    std::optional<std::string> refusal(const std::filesystem::path& folder) const;

    const std::vector<ShellFolder>& shell() const { return shell_; }
    const std::vector<FolderPlace>& shell_places() const { return shell_places_; }  // of shell(), one for one
    // A place compared through the identities this check has read; one
    // thread at a time.
    FolderPlace place_of(const std::filesystem::path& p) const { return FolderPlace(p, &reads_); }

private:
    mutable FolderReads reads_;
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
