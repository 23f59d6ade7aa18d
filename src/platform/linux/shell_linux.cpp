#include <sys/stat.h>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/shell_native.h"

namespace brenvo {
namespace {

using shell_detail::failure;
using shell_detail::success;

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

// The opener's exit codes: 0 handed over, 2 the target is not there, 3 no
// program on this desktop opens it, anything else (1 a usage error, 4 the
// program it started failed, a signal) a failed open.
ShellExecuteResult opener_outcome(std::uint32_t exit_code) {
    switch (exit_code) {
        case 0:
            return success();
        case 2:
            return failure(oserr::kFileNotFound);
        case 3:
            return failure(oserr::kNoAssociation);
        default:
            return failure(oserr::kOpenFailed);
    }
}

class LinuxShell : public Shell {
public:
    ShellExecuteResult execute(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory,
                               int show) override {
        if (verb.empty() || verb == "open") return open(file, parameters, directory);
        if (verb == "runas") return runas(file, parameters, directory);
        return ShellExecuteResult{shell_detail::kSeErrNoAssoc, shell_detail::kErrorNoAssociation};
    }

private:
    ShellExecuteResult open(const std::string& file, const std::string& parameters,
                            const std::string& directory) {
        if (file.empty()) return failure(oserr::kFileNotFound);
        // A Windows program with a stand-in is started like the shell would.
        if (has_program_standin(file)) return shell_detail::start_detached(file, parameters, directory, {});
        if (!looks_like_address(file)) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return failure(windows_code_from_errno(errno));
        }
        std::string opener = shell_detail::desktop_opener();
        if (opener.empty()) opener = "xdg-open";
        ProcessStart ps;
        ps.program = opener;
        ps.args = {file};
        ps.directory = directory;
        const BoundedRun run = start_process_bounded(ps, shell_detail::desktop_opener_wait());
        // No opener installed: the location is there, no program opens it.
        if (run.error)
            return failure(run.error->code == oserr::kFileNotFound ? oserr::kNoAssociation : run.error->code);
        // Still running at the bound: it is showing the target itself.
        if (!run.exit_code) return success();
        return opener_outcome(*run.exit_code);
    }

    ShellExecuteResult runas(const std::string& file, const std::string& parameters,
                             const std::string& directory) {
        ElevationConsent consent = shell_detail::elevation_consent();
        if (consent && !consent(file, parameters)) return failure(oserr::kCancelled);
        return shell_detail::start_detached(file, parameters, directory, {{kElevatedEnvName, "1"}});
    }
};

}  // namespace

Shell& shell_detail::native_shell() {
    static LinuxShell real;
    return real;
}

FileManager* system_file_manager() {
    return nullptr;
}

}  // namespace brenvo
