#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "platform/process_native.h"

extern char** environ;

namespace brenvo {
namespace {

bool is_windows_style_path(const std::string& program) {
    if (program.find('\\') != std::string::npos) return true;
    return program.size() >= 2 && program[1] == ':' &&
           ((program[0] >= 'A' && program[0] <= 'Z') || (program[0] >= 'a' && program[0] <= 'z'));
}

// Windows tools whose names also exist here with another meaning (ping,
// route, shutdown, ...). They are never taken from this machine's PATH: a
// repair action must not shut the machine down or send probes to the
// network. Only a registered stand-in runs them.
const std::set<std::string>& windows_only_programs() {
    static const std::set<std::string> names = {
        "arp",      "chkdsk",  "cmd",      "control",    "dism",     "explorer", "hostname",
        "ipconfig", "lodctr",  "mmc",      "msiexec",    "netsh",    "netstat",  "nslookup",
        "ping",     "pnputil", "powercfg", "powershell", "reg",      "regedit",  "route",
        "rundll32", "sc",      "schtasks", "sfc",        "shutdown", "taskkill", "tasklist",
        "taskmgr",  "tracert", "w32tm",    "winmgmt",    "wmic",     "wsreset",
    };
    return names;
}

int access_error(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return windows_code_from_errno(errno);
    if (S_ISDIR(st.st_mode)) return oserr::kAccessDenied;
    if (::access(path.c_str(), X_OK) != 0) return oserr::kAccessDenied;
    return 0;
}

// The executable a start names, or the reason there is none.
std::variant<std::string, OsError> resolve_program(const std::string& program) {
    if (program.empty() || is_windows_style_path(program)) return OsError{oserr::kFileNotFound};
    if (program.find('/') != std::string::npos) {
        int code = access_error(program);
        if (code != 0) return OsError{code};
        return program;
    }
    if (windows_only_programs().count(program_standin_key(program))) return OsError{oserr::kFileNotFound};
    const char* path_env = std::getenv("PATH");
    std::string path_list = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    int best = oserr::kFileNotFound;
    std::size_t pos = 0;
    while (pos <= path_list.size()) {
        std::size_t end = path_list.find(':', pos);
        if (end == std::string::npos) end = path_list.size();
        // An empty entry names the working directory.
        std::string dir = end > pos ? path_list.substr(pos, end - pos) : std::string(1, '.');
        std::string candidate = std::move(dir);
        candidate.push_back('/');
        candidate.append(program);
        int code = access_error(candidate);
        if (code == 0) return candidate;
        if (code == oserr::kAccessDenied) best = code;
        pos = end + 1;
    }
    return OsError{best};
}

std::vector<std::string> build_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    out.reserve(v.size() + 1);
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&fa_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa_); }
    posix_spawn_file_actions_t* get() { return &fa_; }

private:
    posix_spawn_file_actions_t fa_;
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Spawns `exe`; stdout/stderr go to the given descriptors (-1: /dev/null).
std::variant<pid_t, OsError> spawn(const std::string& exe, const ProcessStart& start, int out_fd,
                                   int err_fd) {
    // Standard input is a pipe whose writing end we close at once: the child
    // reads end-of-file, whatever /dev/null happens to be on this machine.
    int in_pipe[2] = {-1, -1};
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return os_error_from_errno(errno);
    struct PipeCloser {
        int* fds;
        ~PipeCloser() {
            close_fd(fds[0]);
            close_fd(fds[1]);
        }
    } in_closer{in_pipe};
    FileActions fa;
    posix_spawn_file_actions_adddup2(fa.get(), in_pipe[0], 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(fa.get(), out_fd, 1);
    else
        posix_spawn_file_actions_addopen(fa.get(), 1, "/dev/null", O_WRONLY, 0);
    if (err_fd >= 0)
        posix_spawn_file_actions_adddup2(fa.get(), err_fd, 2);
    else
        posix_spawn_file_actions_addopen(fa.get(), 2, "/dev/null", O_WRONLY, 0);
    if (!start.directory.empty()) {
        struct stat st {};
        if (::stat(start.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return OsError{oserr::kPathNotFound};
        posix_spawn_file_actions_addchdir_np(fa.get(), start.directory.c_str());
    }
    std::vector<std::string> argv_s;
    argv_s.push_back(start.program);
    argv_s.insert(argv_s.end(), start.args.begin(), start.args.end());
    std::vector<std::string> env_s = build_environment(start.extra_env);
    auto argv = c_strings(argv_s);
    auto envp = c_strings(env_s);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child gets default signal handling whatever this process set up.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), fa.get(), &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return OsError{windows_code_from_errno(rc)};
    return pid;
}

std::uint32_t wait_exit_code(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 1;
}

// Detached children whose reaper thread could not be started.
std::mutex& orphans_mutex() {
    static std::mutex mu;
    return mu;
}
std::vector<pid_t>& orphans() {
    static std::vector<pid_t> pids;
    return pids;
}

void reap_finished_orphans() {
    std::lock_guard lock(orphans_mutex());
    auto& pids = orphans();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

namespace native_process {

ProcessOutcome run(const ProcessStart& start) {
    auto exe = resolve_program(start.program);
    if (auto* err = std::get_if<OsError>(&exe)) return *err;

    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return os_error_from_errno(errno);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        int e = errno;
        close_fd(out_pipe[0]);
        close_fd(out_pipe[1]);
        return os_error_from_errno(e);
    }
    auto spawned = spawn(std::get<std::string>(exe), start, out_pipe[1], err_pipe[1]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (auto* err = std::get_if<OsError>(&spawned)) {
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        return *err;
    }

    // Both pipes are drained together: a child that fills one while we block
    // on the other would otherwise never finish.
    ProcessResult result;
    std::array<int, 2> fds = {out_pipe[0], err_pipe[0]};
    std::array<std::string*, 2> sinks = {&result.stdout_bytes, &result.stderr_bytes};
    char buf[65536];
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd p[2];
        nfds_t n = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0) continue;
            p[n] = pollfd{fds[i], POLLIN, 0};
            which[n++] = i;
        }
        int rc = ::poll(p, n, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (p[k].revents == 0) continue;
            int i = which[k];
            ssize_t got = ::read(fds[i], buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                close_fd(fds[i]);
            }
        }
    }
    close_fd(fds[0]);
    close_fd(fds[1]);
    result.exit_code = wait_exit_code(std::get<pid_t>(spawned));
    return result;
}

std::optional<OsError> start_detached(const ProcessStart& start) {
    auto exe = resolve_program(start.program);
    if (auto* err = std::get_if<OsError>(&exe)) return *err;
    auto spawned = spawn(std::get<std::string>(exe), start, -1, -1);
    if (auto* err = std::get_if<OsError>(&spawned)) return *err;
    pid_t pid = std::get<pid_t>(spawned);
    reap_finished_orphans();
    try {
        std::thread([pid] { wait_exit_code(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread to wait for it: a later detached start reaps it.
        std::lock_guard lock(orphans_mutex());
        orphans().push_back(pid);
    }
    return std::nullopt;
}

BoundedRun start_bounded(const ProcessStart& start, std::chrono::milliseconds bound) {
    auto exe = resolve_program(start.program);
    if (auto* err = std::get_if<OsError>(&exe)) return BoundedRun{*err, std::nullopt};
    auto spawned = spawn(std::get<std::string>(exe), start, -1, -1);
    if (auto* err = std::get_if<OsError>(&spawned)) return BoundedRun{*err, std::nullopt};
    const pid_t pid = std::get<pid_t>(spawned);
    reap_finished_orphans();
    // The waiter reaps the child whenever it ends; the caller stops listening
    // at the bound.
    struct Exit {
        std::mutex mu;
        std::condition_variable cv;
        std::optional<std::uint32_t> code;
    };
    auto exit = std::make_shared<Exit>();
    try {
        std::thread([pid, exit] {
            const std::uint32_t code = wait_exit_code(pid);
            std::lock_guard lock(exit->mu);
            exit->code = code;
            exit->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(orphans_mutex());
        orphans().push_back(pid);
        return BoundedRun{};
    }
    std::unique_lock lock(exit->mu);
    exit->cv.wait_for(lock, bound, [&] { return exit->code.has_value(); });
    return BoundedRun{std::nullopt, exit->code};
}

}  // namespace native_process

bool process_is_elevated() {
    const char* v = std::getenv(kElevatedEnvName);
    return v && std::strcmp(v, "1") == 0;
}

std::variant<std::string, OsError> current_executable_path() {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return os_error_from_errno(errno);
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

std::string system_program_path(std::string_view file_name) {
    return "C:\\Windows\\System32\\" + std::string(file_name);
}

std::vector<std::string> process_arguments(int argc, char** argv) {
    if (argc < 1 || !argv) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace brenvo
