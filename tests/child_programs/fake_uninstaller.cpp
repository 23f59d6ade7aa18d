// A program's own uninstaller, as the uninstall tests run one: copied into
// the install folder under a name such as unins000.exe, it removes its
// uninstall entry from the registry the program uses (here the store file
// found through XDG_DATA_HOME, as the program finds it; on Windows the
// system's) and its install folder, itself included, and leaves whatever else
// the program wrote.
//
//   fake_uninstaller [--under <key>] [--key HKCU|HKLM64|HKLM32 <entry name>] [--remove <folder>]
//                    [--console-child <file>] [--done <file>] [--hold <file>]
//
// Arguments it does not know (/SILENT and the like) are ignored. --under
// names the key of every view that the uninstall entries are taken below, as
// a test's sandbox keeps them (a later --key goes there). --console-child
// (Windows) runs a console program through "cmd /c", as an uninstaller runs
// its script, and waits for it: a copy of this program that writes into the
// file what console it has ("console shared windowless" when it is this
// program's console, which has no window). --done names a file written
// last, once everything is removed. --hold keeps it running after that until
// the file exists (a minute at most), for a test that watches it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "system/software_inventory.h"
#include "tool_text.h"
#ifndef _WIN32
#include "platform/linux/registry_store.h"
#endif

namespace {

#ifdef _WIN32
std::wstring own_path() {
    std::wstring self(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0 || n >= self.size()) return {};
    self.resize(n);
    return self;
}

// Windows keeps a running program's file and a process's working folder from
// being deleted, but lets the file be renamed: like a real uninstaller, this
// one first leaves the folders it removes, for the temporary folder, where
// its file stays behind. Under Wine the host of a console made without a
// window works in the folder its first program started in, until no program
// is attached to the console any more: this one leaves its console too, and
// the host ends a moment later (remove_folder waits for that).
void leave_install_folder() {
    const std::wstring self = own_path();
    if (self.empty()) return;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    ::SetCurrentDirectoryW(temp.c_str());
    ::FreeConsole();
    const std::filesystem::path away =
        temp / (L"fake_uninstaller-" + std::to_wstring(::GetCurrentProcessId()) + L".exe");
    ::MoveFileExW(self.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The console this process has, as --console-child's file holds it: whether
// it is the console of the process `owner` and whether it has a window.
std::string console_report(DWORD owner) {
    HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return "no console";
    ::CloseHandle(out);
    DWORD ids[64];
    const DWORD n = std::min<DWORD>(::GetConsoleProcessList(ids, 64), 64);
    const bool shared = std::find(ids, ids + n, owner) != ids + n;
    return std::string("console ") + (shared ? "shared" : "own") +
           (::GetConsoleWindow() ? " window" : " windowless");
}

// cmd /c "<this program> --console-report <our id> <file>", started as a
// script's commands are started: without creation flags, so that it takes
// the console this process has, or a new one (with a window) when it has
// none.
int run_console_child(const std::string& file) {
    const std::wstring self = own_path();
    std::wstring command = L"cmd /c \"\"" + self + L"\" --console-report " +
                           std::to_wstring(::GetCurrentProcessId()) + L" \"" + tool::widen(file) + L"\"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 4;
    ::WaitForSingleObject(pi.hProcess, 60000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return 0;
}
#endif

// Removes the folder and what it holds; on Windows given up to ten seconds
// while another process still works in it.
bool remove_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
#ifdef _WIN32
    for (int i = 0; ec && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ec.clear();
        std::filesystem::remove_all(folder, ec);
    }
#endif
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    using brenvo::RegistryRoot;
    const std::vector<std::string> args = tool::arguments(argc, argv);
    const int count = static_cast<int>(args.size());
#ifdef _WIN32
    if (count == 3 && args[0] == "--console-report") {
        // Whole or not at all, for a test that reads it while this runs.
        const std::string tmp = args[2] + ".tmp";
        FILE* f = tool::open_file(tmp, "wb");
        if (!f) return 5;
        std::fputs(console_report(static_cast<DWORD>(std::stoul(args[1]))).c_str(), f);
        std::fclose(f);
        std::error_code ec;
        std::filesystem::rename(brenvo::path_from_utf8(tmp), brenvo::path_from_utf8(args[2]), ec);
        return ec ? 5 : 0;
    }
#endif
    int rc = 0;
    std::string done;
    std::string under;
    std::string hold;
    for (int i = 0; i < count; ++i) {
        const std::string_view arg = args[i];
        if (arg == "--under" && i + 1 < count) {
            under = args[++i] + "\\";
        } else if (arg == "--key" && i + 2 < count) {
            const std::string_view root = args[++i];
            const std::string name = args[++i];
            RegistryRoot view = root == "HKLM64"   ? RegistryRoot::Hklm64
                                : root == "HKLM32" ? RegistryRoot::Hklm32
                                                   : RegistryRoot::Hkcu;
#ifdef _WIN32
            brenvo::Registry& store = brenvo::system_registry();
#else
            brenvo::RegistryStore store(brenvo::RegistryStore::default_path(), [] { return true; });
#endif
            const int err =
                store.delete_tree(view, under + std::string(brenvo::kUninstallKeyPath) + "\\" + name);
            if (err != 0) {
                std::fprintf(stderr, "delete key %s: %d\n", name.c_str(), err);
                rc = 2;
            }
        } else if (arg == "--remove" && i + 1 < count) {
#ifdef _WIN32
            leave_install_folder();
#endif
            if (!remove_folder(brenvo::path_from_utf8(args[++i]))) rc = 3;
#ifdef _WIN32
        } else if (arg == "--console-child" && i + 1 < count) {
            if (const int err = run_console_child(args[++i])) rc = err;
#endif
        } else if (arg == "--done" && i + 1 < count) {
            done = args[++i];
        } else if (arg == "--hold" && i + 1 < count) {
            hold = args[++i];
        }
    }
    if (!done.empty()) {
        const std::string tmp = done + ".tmp";
        if (FILE* f = tool::open_file(tmp, "wb")) {
            std::fprintf(f, "%d\n", rc);
            std::fclose(f);
            std::error_code ec;
            std::filesystem::rename(brenvo::path_from_utf8(tmp), brenvo::path_from_utf8(done), ec);
        }
    }
    if (!hold.empty()) {
        const std::filesystem::path release = brenvo::path_from_utf8(hold);
        std::error_code ec;
        for (int i = 0; i < 6000 && !std::filesystem::exists(release, ec); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return rc;
}
