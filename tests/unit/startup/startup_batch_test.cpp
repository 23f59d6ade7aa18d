#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "support.h"

namespace brenvo {
namespace {

// A switch that moves a value on this machine's store file: the value, its
// store entry and its approval state are one write, or none.
class StartupSwitchBatch : public ::testing::Test {
protected:
    StartupSwitchBatch() {
        xdg_.emplace("XDG_DATA_HOME", (dir_ / "data").string());
        store_.emplace(RegistryStore::default_path(), [] { return false; });
        set_registry_for_testing(&*store_);
        folders_.set(KnownFolder::LocalAppData, dir_ / "local");
        set_known_folders_for_testing(&folders_);
        RegResult<RegistryKey> key = create_registry_key(*store_, RegistryRoot::Hkcu, kRunOnceSubkey);
        EXPECT_EQ(key.value.set_string(kName, kData), 0);
    }
    ~StartupSwitchBatch() override {
        set_known_folders_for_testing(nullptr);
        set_registry_for_testing(nullptr);
    }

    StartupOperation move(bool enabled) const {
        return StartupOperationRegistryBackup{
            RegistryRoot::Hkcu,
            std::string(kRunOnceSubkey),
            kName,
            kData,
            id_,
            StartupApprovalLocation{RegistryRoot::Hkcu, std::string(kApprovedRunSubkey), kName},
            enabled};
    }
    bool live() { return store_->query_value(RegistryRoot::Hkcu, kRunOnceSubkey, kName).ok(); }
    bool stored() {
        return store_->check_key(RegistryRoot::Hkcu, std::string(kDisabledStoreSubkey) + "\\" + id_,
                                 RegistryAccess::Read) == 0;
    }
    bool approval_written() {
        return store_->query_value(RegistryRoot::Hkcu, kApprovedRunSubkey, kName).ok();
    }

    static constexpr const char* kName = "Nightly Sync";
    static constexpr const char* kData = "\"C:\\Tools\\sync.exe\" --once";
    test::TempDir dir_;
    std::optional<test::ScopedEnvironmentVariable> xdg_;
    std::optional<RegistryStore> store_;
    KnownFolderTable folders_;
    const std::string id_ = registry_entry_id(RegistryRoot::Hkcu, kRunOnceSubkey, kName);
};

TEST_F(StartupSwitchBatch, AMoveIsOneWriteOfTheStoreOrNone) {
    std::uint64_t writes = store_->files_written();
    EXPECT_EQ(set_startup_item_state(move(false)), std::nullopt);
    EXPECT_EQ(store_->files_written() - writes, 1u);
    EXPECT_FALSE(live());
    EXPECT_TRUE(stored());

    // The approval state, the last of the restore's three changes, cannot be
    // written: the value stays in the store and is not back in RunOnce.
    store_->fail_next_operations(RegistryRoot::Hkcu, kApprovedRunSubkey, oserr::kDiskFull, 2);
    writes = store_->files_written();
    EXPECT_EQ(set_startup_item_state(move(true)), os_error_text(oserr::kDiskFull));
    EXPECT_EQ(store_->files_written(), writes);
    EXPECT_FALSE(live());
    EXPECT_TRUE(stored());
    EXPECT_FALSE(approval_written());
    store_->clear_faults();

    // The disk is full when the store is written: nothing changed either.
    store_->fail_next_commit(RegistryStore::CommitStage::WriteTemp, oserr::kDiskFull);
    EXPECT_EQ(set_startup_item_state(move(true)), os_error_text(oserr::kDiskFull));
    EXPECT_FALSE(live());
    EXPECT_TRUE(stored());

    writes = store_->files_written();
    EXPECT_EQ(set_startup_item_state(move(true)), std::nullopt);
    EXPECT_EQ(store_->files_written() - writes, 1u);
    EXPECT_TRUE(live());
    EXPECT_FALSE(stored());
    EXPECT_TRUE(approval_written());
}

}  // namespace
}  // namespace brenvo
