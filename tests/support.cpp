#include "support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "test_paths.h"

namespace brenvo::test {

std::filesystem::path make_temp_dir(const std::string& prefix) {
    // create_directory fails on a name that is taken, so the folder is ours
    // alone, as a name from mkdtemp would be.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / (prefix + std::to_string(gen() % 1000000000000ULL));
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::TempDir() : path_(make_temp_dir("brenvo-test-")) {}

std::filesystem::path TempDir::operator/(const std::string& rel) const {
    return path_ / path_from_utf8(rel);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (!set_time_zone_for_testing(zone)) throw std::runtime_error(std::string("unknown time zone ") + zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    set_time_zone_for_testing(nullptr);
}

namespace {

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable here.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) saved_ = v;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : ScopedEnvironmentVariable(std::move(name)) {
    set_environment_variable(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    set_environment_variable(name_, saved_);
}

void write_file(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path_to_utf8(p));
}

#ifndef _WIN32
DeepFolder::DeepFolder(const std::filesystem::path& root, std::size_t bytes) : path_(root) {
    std::filesystem::create_directories(root);
    fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'd');
    while (fd_ >= 0 && path_.native().size() <= bytes) {
        if (::mkdirat(fd_, name.c_str(), 0700) != 0 && errno != EEXIST) break;
        const int next = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd_);
        fd_ = next;
        path_ /= name;
    }
    if (fd_ < 0 || path_.native().size() <= bytes)
        throw std::runtime_error("cannot make a folder that deep below " + path_to_utf8(root));
}

DeepFolder::~DeepFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void DeepFolder::write(const std::string& name, const std::string& content) const {
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok =
        fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (fd >= 0) ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + name + " in the deep folder");
}

bool DeepFolder::has(const std::string& name) const {
    struct stat st {};
    return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}
#endif

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::filesystem::path test_tool(const std::string& name) {
#ifdef _WIN32
    return std::filesystem::path(test_paths::binary_dir) / "child_programs" / path_from_utf8(name + ".exe");
#else
    return std::filesystem::path(test_paths::binary_dir) / "child_programs" / name;
#endif
}

std::string text(const std::filesystem::path& p) {
    return path_to_utf8(p);
}

std::string native_separators(std::string text) {
    std::replace(text.begin(), text.end(), '/',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return text;
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_directory_symlink(target, link, ec);
    return !ec && fs::file_info(link, false).info.kind == fs::FileKind::Symlink;
}

#ifndef _WIN32
std::string in_private_mount_namespace(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "SKIP: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("SKIP: no child process: ") + std::strerror(errno);
    if (pid == 0) {
        ::close(out[0]);
        std::string text;
        if (::unshare(CLONE_NEWNS) != 0)
            text = std::string("SKIP: unshare(CLONE_NEWNS) refused: ") + std::strerror(errno);
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            text = std::string("SKIP: the mount namespace cannot be made private: ") + std::strerror(errno);
        else
            text = body();
        const ssize_t n = ::write(out[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + text;
    return text;
}

std::optional<std::string> enter_private_mount_namespace() {
    static thread_local std::optional<std::string> entered;
    if (entered) return entered->empty() ? std::nullopt : entered;
    if (::unshare(CLONE_NEWNS) != 0)
        entered = std::string("unshare(CLONE_NEWNS) refused: ") + std::strerror(errno);
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        entered = std::string("the mount namespace cannot be made private: ") + std::strerror(errno);
    else
        entered = std::string();
    return entered->empty() ? std::nullopt : entered;
}

ScopedBindMount::ScopedBindMount(const std::filesystem::path& from, const std::filesystem::path& to) {
    refused_ = enter_private_mount_namespace();
    if (refused_) return;
    if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
        refused_ = std::string("no bind mount: ") + std::strerror(errno);
    else
        at_ = to;
}

ScopedBindMount::~ScopedBindMount() {
    if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
}
#endif

std::vector<std::string> moved_manifest_lines(const std::string& manifest) {
    std::vector<std::string> moved;
    // Lines written before a move and not yet settled, by what they name.
    std::map<std::string, int> open;
    std::istringstream in(manifest);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (!j.is_object() || !j.contains("original_path") || !j.contains("quarantine_path")) {
            ADD_FAILURE() << "not a manifest line: " << line;
            continue;
        }
        const std::string item = j["original_path"].dump() + j.value("original_path_bytes", "") + " -> " +
                                 j["quarantine_path"].dump();
        const std::string state = j.value("state", "");
        if (state == "pending") {
            ++open[item];
            continue;
        }
        if (open[item] == 0) {
            ADD_FAILURE() << "settles no line written before its move: " << line;
        } else {
            --open[item];
        }
        if (state.empty()) moved.push_back(line);
    }
    for (const auto& [item, count] : open)
        if (count != 0) ADD_FAILURE() << "a move left unsettled: " << item;
    return moved;
}

}  // namespace brenvo::test
