#pragma once
// Helpers shared by the tests: temporary folders and file fixtures.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenvo::test {

// A fresh folder of this process's own under the system temporary folder,
// named `prefix` and a random number (prefix is ASCII).
std::filesystem::path make_temp_dir(const std::string& prefix);

// A fresh folder under the system temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // `rel` is UTF-8 text.
    std::filesystem::path operator/(const std::string& rel) const;

private:
    std::filesystem::path path_;
};

// Sets the time zone of local times for its lifetime and restores the
// system's one after. A test whose expectations are local times holds one, so it runs
// the same under CTest and on its own.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone = "Asia/Shanghai");
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
};

// An environment variable as this process has it, put back at the end of the
// scope (unset again when it was unset); children started meanwhile inherit
// the change. The second form also sets it to `value`.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(std::string name);
    ScopedEnvironmentVariable(std::string name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

void write_file(const std::filesystem::path& p, const std::string& content);
std::string read_file(const std::filesystem::path& p);
// Path of a helper program built from tests/child_programs/<name>.cpp.
std::filesystem::path test_tool(const std::string& name);

// A path's UTF-8 text.
std::string text(const std::filesystem::path& p);
// `text` with each '/' as this system's folder separator.
std::string native_separators(std::string text);
// A link to the folder `target`; false where the system makes none (Wine
// reports success for a link to a folder and makes nothing).
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// The lines of a quarantine manifest's text that record a moved item (those
// without "state"), in order. Each must follow the line its item got before
// the move ("state":"pending"), and each such line must be settled by a
// later one (moved or "not-moved"): a line that is not JSON, a move without
// its earlier line and a move left unsettled fail the test.
std::vector<std::string> moved_manifest_lines(const std::string& manifest);

#ifndef _WIN32
// Folders nested below `root` (names of 200 bytes) until the path of the
// deepest passes `bytes`: past 4,096 bytes no call takes the whole path, so
// each folder is made from the one above, held open, and files are written
// and looked at in the deepest the same way.
class DeepFolder {
public:
    DeepFolder(const std::filesystem::path& root, std::size_t bytes);
    ~DeepFolder();
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const;
    bool has(const std::string& name) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Runs `body` in a child process of its own mount namespace (private, so no
// mount it makes reaches this machine's), and returns what it wrote, or
// "SKIP: " and why the namespace could not be had.
std::string in_private_mount_namespace(const std::function<std::string()>& body);

// Puts the calling thread, and every thread it starts from then on, into a
// mount namespace of its own, private, for a test whose program runs on
// threads and cannot be a child process (the window's): no mount made in it
// reaches this machine's, and it ends with the test process. Absent when it
// is had; else why not.
std::optional<std::string> enter_private_mount_namespace();

// A bind mount of the folder `from` at the folder `to`, undone when it goes.
class ScopedBindMount {
public:
    ScopedBindMount(const std::filesystem::path& from, const std::filesystem::path& to);
    ~ScopedBindMount();
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;
    // Why it was not made, when it was not.
    const std::optional<std::string>& refused() const { return refused_; }

private:
    std::filesystem::path at_;
    std::optional<std::string> refused_;
};
#endif

}  // namespace brenvo::test
