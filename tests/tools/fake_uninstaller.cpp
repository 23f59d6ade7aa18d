// A program's own uninstaller, as the uninstall tests run one: copied into
// the install folder under a name such as unins000.exe, it removes its
// uninstall entry from the registry the program uses (here the store file
// found through XDG_DATA_HOME, as the program finds it; on Windows the
// system's) and its install folder, itself included, and leaves whatever else
// the program wrote.
//
//   fake_uninstaller [--under <key>] [--key HKCU|HKLM64|HKLM32 <entry name>] [--remove <folder>]
//                    [--done <file>] [--hold <file>]
//
// Arguments it does not know (/SILENT and the like) are ignored. --under
// names the key of every view that the uninstall entries are taken below, as
// a test's sandbox keeps them (a later --key goes there). --done names a file
// written last, once everything is removed. --hold keeps it running after
// that until the file exists (a minute at most), for a test that watches it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "tool_text.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "system/software_inventory.h"
#ifndef _WIN32
#include "platform/linux/registry_store.h"
#endif

namespace {

#ifdef _WIN32
// Windows keeps a running program's file and a process's working folder from
// being deleted, but lets the file be renamed: like a real uninstaller, this
// one first leaves the folders it removes, for the temporary folder, where
// its file stays behind.
void leave_install_folder() {
    std::wstring self(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0 || n >= self.size()) return;
    self.resize(n);
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    ::SetCurrentDirectoryW(temp.c_str());
    const std::filesystem::path away =
        temp / (L"fake_uninstaller-" + std::to_wstring(::GetCurrentProcessId()) + L".exe");
    ::MoveFileExW(self.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    using brenvo::RegistryRoot;
    const std::vector<std::string> args = tool::arguments(argc, argv);
    const int count = static_cast<int>(args.size());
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
            std::error_code ec;
            std::filesystem::remove_all(brenvo::path_from_utf8(args[++i]), ec);
            if (ec) rc = 3;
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
