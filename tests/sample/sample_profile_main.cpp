// brenvo-sample-profile [--empty] <folder>: lays out the sample Windows
// profile in an empty (or new) folder (with --empty its folders only), with the fixture code the end-to-end
// tests use, and prints the two variables a run on it takes:
//   XDG_DATA_HOME=<folder>/C/Users/tester/AppData/Local
//   XDG_CONFIG_HOME=<folder>/C/Users/tester/AppData/Roaming
// A folder that already holds anything is refused, so a profile of the
// user's own is never written over.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fakes/sample_profile.h"
#include "fakes/windows_profile.h"
#include "platform/linux/registry_store.h"

int main(int argc, char** argv) {
    const bool empty = argc == 3 && std::string(argv[1]) == "--empty";
    if (argc != 2 && !empty) {
        std::fprintf(stderr, "用法: brenvo-sample-profile [--empty] <空文件夹>\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::absolute(argv[argc - 1]);
    std::error_code ec;
    if (std::filesystem::exists(root, ec) && !std::filesystem::is_empty(root, ec)) {
        std::fprintf(stderr, "错误: %s 不是空文件夹，样例配置只写入空文件夹。\n", root.c_str());
        return 1;
    }
    brenvo::test::WindowsProfileLayout layout(root);
    layout.write_environment_file();
    layout.write_user_dirs();
    // The sample's registry is written as an administrator writes it.
    brenvo::RegistryStore store(layout.registry_file(), [] { return true; });
    const std::string error =
        empty ? std::string()
              : brenvo::test::fill_sample_profile(layout, store, BRENVO_FAKE_UNINSTALLER, nullptr);
    if (!error.empty()) {
        std::fprintf(stderr, "错误: %s\n", error.c_str());
        return 1;
    }
    std::printf("XDG_DATA_HOME=%s\nXDG_CONFIG_HOME=%s\n", layout.data_home().c_str(),
                layout.config_home().c_str());
    return 0;
}
