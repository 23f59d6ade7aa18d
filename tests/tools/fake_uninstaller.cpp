// A program's own uninstaller, as the uninstall tests run one: copied into
// the install folder under a name such as unins000.exe, it removes its
// uninstall entry from the registry store the program uses (found through
// XDG_DATA_HOME, as the program finds it) and its install folder, itself
// included, and leaves whatever else the program wrote.
//
//   fake_uninstaller [--key HKCU|HKLM64|HKLM32 <entry name>] [--remove <folder>] [--done <file>]
//
// Arguments it does not know (/SILENT and the like) are ignored. --done
// names a file written last, once everything is removed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/linux/registry_store.h"
#include "system/software_inventory.h"

int main(int argc, char** argv) {
    using brenvo::RegistryRoot;
    int rc = 0;
    std::string done;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--key" && i + 2 < argc) {
            const std::string_view root = argv[++i];
            const std::string name = argv[++i];
            RegistryRoot view = root == "HKLM64"   ? RegistryRoot::Hklm64
                                : root == "HKLM32" ? RegistryRoot::Hklm32
                                                   : RegistryRoot::Hkcu;
            brenvo::RegistryStore store(brenvo::RegistryStore::default_path(), [] { return true; });
            const int err = store.delete_tree(view, std::string(brenvo::kUninstallKeyPath) + "\\" + name);
            if (err != 0) {
                std::fprintf(stderr, "delete key %s: %d\n", name.c_str(), err);
                rc = 2;
            }
        } else if (arg == "--remove" && i + 1 < argc) {
            std::error_code ec;
            std::filesystem::remove_all(argv[++i], ec);
            if (ec) rc = 3;
        } else if (arg == "--done" && i + 1 < argc) {
            done = argv[++i];
        }
    }
    if (!done.empty()) {
        const std::string tmp = done + ".tmp";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            std::fprintf(f, "%d\n", rc);
            std::fclose(f);
            std::rename(tmp.c_str(), done.c_str());
        }
    }
    return rc;
}
