#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backend/clean/registry_clean.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "support.h"
#include "system/software_inventory.h"
#include "test_paths.h"

namespace brenvo {
namespace {

using test::TempDir;

// The registry clean on this machine's store file, with the program's own
// export tool as reg.exe: the deletions of one clean are one write.
class RegistryCleanBatch : public ::testing::Test {
protected:
    RegistryCleanBatch() {
        xdg_.emplace("XDG_DATA_HOME", (dir_ / "data").string());
        store_.emplace(RegistryStore::default_path(), [] { return false; });
        set_registry_for_testing(&*store_);
        folders_.set(KnownFolder::LocalAppData, dir_ / "local");
        set_known_folders_for_testing(&folders_);
        register_program_standin_executable("reg.exe", test_paths::reg_export_tool);
    }
    ~RegistryCleanBatch() override {
        unregister_program_standin("reg.exe");
        set_known_folders_for_testing(nullptr);
        set_registry_for_testing(nullptr);
    }

    std::vector<RegistryCleanupEntry> entries(const std::vector<std::string>& names, bool make) {
        std::vector<RegistryCleanupEntry> out;
        for (const auto& name : names) {
            const std::string subkey = std::string(kUninstallKeyPath) + "\\" + name;
            if (make) {
                RegResult<RegistryKey> key = create_registry_key(*store_, RegistryRoot::Hkcu, subkey);
                EXPECT_EQ(key.value.set_string("DisplayName", name), 0);
            }
            out.push_back({name, "HKCU", subkey, std::string(kRegistryCleanReason)});
        }
        return out;
    }
    bool exists(const RegistryCleanupEntry& e) {
        return store_->check_key(RegistryRoot::Hkcu, e.registry_subkey, RegistryAccess::Read) == 0;
    }
    std::size_t backups() const {
        const auto dir = dir_ / "local" / "brenvo" / "safety" / "registry-backups";
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            n += it->is_regular_file();
        return n;
    }

    TempDir dir_;
    std::optional<test::ScopedEnvironmentVariable> xdg_;
    std::optional<RegistryStore> store_;
    KnownFolderTable folders_;
};

TEST_F(RegistryCleanBatch, TheKeysGoTogetherOnceAllAreBackedUpOrNoneGoes) {
    std::vector<RegistryCleanupEntry> targets = entries({"A", "B"}, true);
    targets.push_back(entries({"Gone"}, false)[0]);
    targets.push_back(entries({"C"}, true)[0]);
    const std::uint64_t writes = store_->files_written();
    RegistryCleanOutcome out = clean_registry_entries(targets, {});
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.summary, "已清理 3 个注册表项，跳过 1 个，失败 0 个");
    EXPECT_EQ(store_->files_written() - writes, 1u);
    for (const auto& e : targets) EXPECT_FALSE(exists(e)) << e.name;
    EXPECT_EQ(backups(), 3u);

    // The disk is full when the deletions are written: every key stays, with
    // its backup, and each failure says which key and why, in target order
    // among a key that failed by itself.
    targets = entries({"D", "E", "F"}, true);
    RegistryCleanupEntry unknown = entries({"X"}, false)[0];
    unknown.registry_root = "HKXX";
    targets.insert(targets.begin() + 1, unknown);
    store_->fail_next_commit(RegistryStore::CommitStage::WriteTemp, oserr::kDiskFull);
    out = clean_registry_entries(targets, {});
    EXPECT_EQ(out.error, "清理失败 4 个");
    for (const auto& e : targets) EXPECT_TRUE(exists(e) || e.name == "X") << e.name;
    EXPECT_EQ(backups(), 6u);
    const std::string full = os_error_text(oserr::kDiskFull);
    std::vector<std::string> failures;
    for (const auto& f : out.failures) failures.push_back(f.key + " " + f.reason);
    const std::string uninstall = "\\" + std::string(kUninstallKeyPath) + "\\";
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "HKCU" + uninstall + "D " + full, "HKXX" + uninstall + "X 未知注册表根：HKXX",
                            "HKCU" + uninstall + "E " + full, "HKCU" + uninstall + "F " + full}));
}

}  // namespace
}  // namespace brenvo
