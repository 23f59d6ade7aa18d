#pragma once
// What the tests of the startup items share: a Windows profile with its
// registry and startup folders (test::StartupProfile), the records of the
// program's stores written as the switch writes them, and the item the list
// shows by a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "fakes/startup_profile.h"
#include "platform/registry.h"
#include "support.h"

namespace brenvo::test {

using Bytes = std::vector<std::uint8_t>;

// The StartupApproved value of an item switched off at a fixed time.
inline const Bytes kDisabledBytes = {0x03, 0, 0, 0, 0x00, 0xc0, 0x89, 0x76, 0x45, 0x3c, 0xda, 0x01};

inline const StartupRegistryLocation& registry_location(const StartupItem& i) {
    return std::get<StartupRegistryLocation>(i.location);
}

// The StartupApproved place of the Run value "Tool" of `root`.
inline StartupApprovalLocation approved_run(RegistryRoot root) {
    return {root, std::string(kApprovedRunSubkey), "Tool"};
}

class StartupItemsTest : public ::testing::Test {
protected:
    std::string store_key(std::string_view id) {
        return std::string(kDisabledStoreSubkey) + "\\" + std::string(id);
    }
    // An entry of the user's registry store, or of the machine's (Hklm64).
    void store_record(std::string_view id, std::string_view root, std::string_view subkey,
                      std::string_view name, std::string_view value,
                      RegistryRoot store = RegistryRoot::Hkcu) {
        p.set_text(store, store_key(id), "Root", root);
        p.set_text(store, store_key(id), "Subkey", subkey);
        p.set_text(store, store_key(id), "Name", name);
        p.set_text(store, store_key(id), "Value", value);
    }
    // A record of the file store with its moved file (unless `with_file` is false).
    void file_record(std::string_view id, const std::filesystem::path& original,
                     const std::filesystem::path& backup, bool with_file = true) {
        StartupFolderBackup r{std::string(id), original.stem().string(), "当前用户启动文件夹",
                              original.string(), backup.string()};
        test::write_file(p.disabled_dir() / (std::string(id) + ".json"),
                         *serialize_startup_folder_backup(r).json);
        if (with_file) test::write_file(backup, "shortcut");
    }
    StartupItem only(std::string_view name) {
        auto items = enumerate_startup_items();
        auto it =
            std::find_if(items.begin(), items.end(), [&](const StartupItem& i) { return i.name == name; });
        EXPECT_NE(it, items.end()) << name;
        return it == items.end() ? StartupItem{} : *it;
    }

    test::StartupProfile p;
};

}  // namespace brenvo::test
