// The shell's "execute" on Windows: ShellExecuteExW without its error boxes;
// "runas" asks the user through the system's consent prompt, whose refusal
// (1223) and a program that demands elevation (740) reach the caller as the
// system gives them.
#include <windows.h>
// Need the types of windows.h.
#include <objbase.h>
#include <shellapi.h>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/shell_native.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

class WindowsShell : public Shell {
public:
    ShellExecuteResult execute(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory,
                               int show) override {
        const bool runas = verb == "runas";
        if (runas) {
            ElevationConsent consent = shell_detail::elevation_consent();
            if (consent && !consent(file, parameters)) return shell_detail::failure(oserr::kCancelled);
        }
        // Programs a test answers for are started as the shell would start them.
        if (has_program_standin(file)) {
            std::vector<std::pair<std::string, std::string>> env;
            if (runas) env.emplace_back(kElevatedEnvName, "1");
            return shell_detail::start_detached(file, parameters, directory, std::move(env));
        }
        if (!runas && (verb.empty() || verb == "open")) {
            const std::string opener = shell_detail::desktop_opener();
            if (!opener.empty()) {
                if (file.empty()) return shell_detail::failure(oserr::kFileNotFound);
                ProcessStart ps;
                ps.program = opener;
                ps.args = {file};
                ps.directory = directory;
                if (auto err = start_process_detached(ps)) return shell_detail::failure(err->code);
                return shell_detail::success();
            }
        }
        return system_execute(verb, file, parameters, directory, show);
    }

private:
    static ShellExecuteResult system_execute(const std::string& verb, const std::string& file,
                                             const std::string& parameters, const std::string& directory,
                                             int show) {
        const std::wstring wverb = win::widen(verb);
        const std::wstring wfile = win::widen(file);
        const std::wstring wparams = win::widen(parameters);
        const std::wstring wdir = win::widen(directory);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = wverb.empty() ? nullptr : wverb.c_str();
        info.lpFile = wfile.c_str();
        info.lpParameters = wparams.empty() ? nullptr : wparams.c_str();
        info.lpDirectory = wdir.empty() ? nullptr : wdir.c_str();
        info.nShow = show;
        // The shell may hand the work to COM objects of the calling thread.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const BOOL ok = ::ShellExecuteExW(&info);
        const DWORD error = ok ? 0 : ::GetLastError();
        if (SUCCEEDED(com)) ::CoUninitialize();
        if (info.hProcess) ::CloseHandle(info.hProcess);
        const auto value = reinterpret_cast<std::intptr_t>(info.hInstApp);
        if (ok) return ShellExecuteResult{value > 32 ? value : 42, 0};
        ShellExecuteResult r = shell_detail::failure(static_cast<int>(error));
        // The shell's own value, where it gave one.
        if (value > 0 && value <= 32) r.value = value;
        return r;
    }
};

// Explorer selects the file in its folder when started with "/select," and
// the path as one argument.
class ExplorerFileManager : public FileManager {
public:
    bool show_item(const std::string& absolute_path) override {
        if (absolute_path.empty()) return false;
        ProcessStart start;
        start.program = "explorer.exe";
        start.args = {"/select," + absolute_path};
        start.no_window = false;
        return !start_process_detached(start);
    }
};

}  // namespace

FileManager* system_file_manager() {
    static ExplorerFileManager explorer;
    return &explorer;
}

Shell& shell_detail::native_shell() {
    static WindowsShell real;
    return real;
}

}  // namespace brenvo
