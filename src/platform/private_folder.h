#pragma once
// A folder of the user's own inside a folder others may write to (the
// temporary folder), and new files in it. Nothing is ever written through a
// name someone else could have planted: the folder is used only when it is a
// real folder that this user owns and no one else may enter, and a file is
// always created afresh, exclusively, without following links.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace brenvo {

class PrivateFile {
public:
    PrivateFile() = default;
    explicit PrivateFile(int fd) : fd_(fd) {}
    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) noexcept;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    std::optional<OsError> write(const char* data, std::size_t size);
    // Flushes and closes; the error of a write the system reports late.
    std::optional<OsError> close();

private:
    int fd_ = -1;
};

struct PrivateFileResult {
    PrivateFile file;
    std::optional<OsError> error;
};

class PrivateFolder {
public:
    PrivateFolder() = default;
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::filesystem::path& path() const { return path_; }

    // Creates the file `name` in the folder for writing, owner-only. An entry
    // of that name left by an earlier run is removed first, never opened.
    PrivateFileResult create_file(std::string_view name) const;

private:
    friend struct PrivateFolderResult open_private_folder(const std::filesystem::path&, std::string_view);
    int fd_ = -1;
    std::filesystem::path path_;
};

struct PrivateFolderResult {
    PrivateFolder folder;
    std::optional<OsError> error;
};

// The folder `name` inside `parent`, made owner-only when missing and reused
// while it stays ours (a real folder, owned by this user, closed to everyone
// else). Anything else of that name (a link, someone else's folder, one others
// may write to) is left alone and a fresh folder "<name>-XXXXXX" is made.
PrivateFolderResult open_private_folder(const std::filesystem::path& parent, std::string_view name);

}  // namespace brenvo
