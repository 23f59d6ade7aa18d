#pragma once
// The desktop shell's "execute" service: open a document, folder or address
// with its usual program, or start a program elevated ("runas"). The return
// value follows the Windows shell: above 32 is success, 32 or below is an
// error value, and `last_error` then holds the system error code (0 when the
// shell gave none).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace brenvo {

constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;

struct ShellExecuteResult {
    std::intptr_t value = 0;
    std::uint32_t last_error = 0;
    bool ok() const { return value > 32; }
};

class Shell {
public:
    virtual ~Shell() = default;
    virtual ShellExecuteResult execute(const std::string& verb, const std::string& file,
                                       const std::string& parameters, const std::string& directory,
                                       int show) = 0;
};

// The process-wide shell: this machine's unless a test installs another.
Shell& shell();
void set_shell_for_testing(Shell* s);  // nullptr restores the real one

// This machine's stand-in for the consent prompt of "runas": asked with the
// program and its parameter text; false declines (error 1223). Accepts
// everything unless a test installs a policy. nullptr restores that.
using ElevationConsent = std::function<bool(const std::string& file, const std::string& parameters)>;
void set_elevation_consent_for_testing(ElevationConsent consent);

// The program "open" hands its target to ("xdg-open" on PATH by default).
// It returns once it has handed the target over, and tells by its exit code
// whether anything took it; "open" waits that long, at most kDesktopOpenerWait.
void set_desktop_opener_for_testing(const std::string& program);  // empty restores the default
inline constexpr std::chrono::milliseconds kDesktopOpenerWait{3000};
// A shorter wait for tests of an opener that does not return; zero restores it.
void set_desktop_opener_wait_for_testing(std::chrono::milliseconds wait);

// The desktop's file manager, asked to open a file's folder with the file
// selected (what Explorer's "/select," does). A desktop may have none that
// answers; the caller then opens the folder instead.
class FileManager {
public:
    virtual ~FileManager() = default;
    // UI thread. True when a file manager took the request; false when none
    // answered or it refused.
    virtual bool show_item(const std::string& absolute_path) = 0;
};

// The system's own file manager where it has one that every session runs:
// on Windows, Explorer ("explorer.exe" with "/select," and the path);
// nullptr on this machine, whose desktop's file manager the windowed
// program reaches over D-Bus.
FileManager* system_file_manager();

// The file manager of the running desktop session; nullptr (the backend
// alone, the helper modes, a desktop without one) means none.
FileManager* file_manager();
void set_file_manager(FileManager* manager);

}  // namespace brenvo
