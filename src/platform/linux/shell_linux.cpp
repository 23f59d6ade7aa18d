#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "platform/cmdline.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace brenvo {
namespace {

constexpr std::intptr_t kSeErrNoAssoc = 31;
constexpr std::uint32_t kErrorNoAssociation = 1155;

std::mutex g_mu;
ElevationConsent g_consent;
std::string g_opener;

bool looks_like_address(const std::string& target) {
    // scheme ":" with a scheme of two or more letters (so "C:\x" is a path).
    auto colon = target.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = target[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

ShellExecuteResult failure(int code) {
    ShellExecuteResult r;
    r.last_error = static_cast<std::uint32_t>(code);
    // The shell's own value for the common errors is the error code itself.
    r.value = code > 0 && code <= 32 ? code : kSeErrNoAssoc;
    return r;
}

ShellExecuteResult success() {
    return ShellExecuteResult{42, 0};
}

class LinuxShell : public Shell {
public:
    ShellExecuteResult execute(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory,
                               int show) override {
        if (verb.empty() || verb == "open") return open(file, parameters, directory);
        if (verb == "runas") return runas(file, parameters, directory);
        return ShellExecuteResult{kSeErrNoAssoc, kErrorNoAssociation};
    }

private:
    ShellExecuteResult open(const std::string& file, const std::string& parameters,
                            const std::string& directory) {
        if (file.empty()) return failure(oserr::kFileNotFound);
        // A Windows program with a stand-in is started like the shell would.
        if (has_program_standin(file)) return start(file, parameters, directory, {});
        if (!looks_like_address(file)) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return failure(windows_code_from_errno(errno));
        }
        std::string opener;
        {
            std::lock_guard lock(g_mu);
            opener = g_opener.empty() ? "xdg-open" : g_opener;
        }
        ProcessStart ps;
        ps.program = opener;
        ps.args = {file};
        ps.directory = directory;
        if (auto err = start_process_detached(ps)) return failure(err->code);
        return success();
    }

    ShellExecuteResult runas(const std::string& file, const std::string& parameters,
                             const std::string& directory) {
        ElevationConsent consent;
        {
            std::lock_guard lock(g_mu);
            consent = g_consent;
        }
        if (consent && !consent(file, parameters)) return failure(oserr::kCancelled);
        return start(file, parameters, directory, {{kElevatedEnvName, "1"}});
    }

    ShellExecuteResult start(const std::string& file, const std::string& parameters,
                             const std::string& directory,
                             std::vector<std::pair<std::string, std::string>> env) {
        ProcessStart ps;
        ps.program = file;
        ps.args = split_windows_arguments(parameters);
        ps.directory = directory;
        ps.extra_env = std::move(env);
        if (auto err = start_process_detached(ps)) return failure(err->code);
        return success();
    }
};

LinuxShell g_linux_shell;
std::atomic<Shell*> g_shell{nullptr};
std::atomic<FileManager*> g_file_manager{nullptr};

}  // namespace

Shell& shell() {
    Shell* s = g_shell.load(std::memory_order_acquire);
    return s ? *s : g_linux_shell;
}

void set_shell_for_testing(Shell* s) {
    g_shell.store(s, std::memory_order_release);
}

void set_elevation_consent_for_testing(ElevationConsent consent) {
    std::lock_guard lock(g_mu);
    g_consent = std::move(consent);
}

void set_desktop_opener_for_testing(const std::string& program) {
    std::lock_guard lock(g_mu);
    g_opener = program;
}

FileManager* file_manager() {
    return g_file_manager.load(std::memory_order_acquire);
}

void set_file_manager(FileManager* manager) {
    g_file_manager.store(manager, std::memory_order_release);
}

}  // namespace brenvo
