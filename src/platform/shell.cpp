// The shell seams every system shares: the installed shell, the consent and
// opener policies of tests, and the file manager of the desktop session.
#include "platform/shell.h"

#include <mutex>

#include "platform/cmdline.h"
#include "platform/process.h"
#include "platform/service_slot.h"
#include "platform/shell_native.h"

namespace brenvo {
namespace {

std::mutex g_mu;
ElevationConsent g_consent;
std::string g_opener;
std::chrono::milliseconds g_opener_wait{0};
ServiceSlot<Shell> g_shell;
ServiceSlot<FileManager> g_file_manager;

}  // namespace

namespace shell_detail {

ElevationConsent elevation_consent() {
    std::lock_guard lock(g_mu);
    return g_consent;
}

std::string desktop_opener() {
    std::lock_guard lock(g_mu);
    return g_opener;
}

std::chrono::milliseconds desktop_opener_wait() {
    std::lock_guard lock(g_mu);
    return g_opener_wait.count() > 0 ? g_opener_wait : kDesktopOpenerWait;
}

ShellExecuteResult failure(int code) {
    ShellExecuteResult r;
    r.last_error = static_cast<std::uint32_t>(code);
    r.value = code > 0 && code <= 32 ? code : kSeErrNoAssoc;
    return r;
}

ShellExecuteResult success() {
    return ShellExecuteResult{42, 0};
}

ShellExecuteResult start_detached(const std::string& file, const std::string& parameters,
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

}  // namespace shell_detail

Shell& shell() {
    return g_shell.or_else(shell_detail::native_shell);
}

void set_shell_for_testing(Shell* s) {
    g_shell.install(s);
}

void set_elevation_consent_for_testing(ElevationConsent consent) {
    std::lock_guard lock(g_mu);
    g_consent = std::move(consent);
}

void set_desktop_opener_for_testing(const std::string& program) {
    std::lock_guard lock(g_mu);
    g_opener = program;
}

void set_desktop_opener_wait_for_testing(std::chrono::milliseconds wait) {
    std::lock_guard lock(g_mu);
    g_opener_wait = wait;
}

FileManager* file_manager() {
    return g_file_manager.installed();
}

void set_file_manager(FileManager* manager) {
    g_file_manager.install(manager);
}

}  // namespace brenvo
