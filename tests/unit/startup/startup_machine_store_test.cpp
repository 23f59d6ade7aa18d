#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "backend/startup/startup_switch.h"
#include "core/path_util.h"
#include "fakes/startup_profile.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "support.h"
#include "unit/startup/startup_items_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::file_names;
using test::read_file;
using test::registry_location;
using test::StartupItemsTest;
using test::write_file;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(StartupItemsTest, HelperRulesForEachOperation) {
    const StartupApprovalLocation run{RegistryRoot::Hklm64, std::string(kApprovedRunSubkey), "Tool"};
    const fs::path common = p.common_startup() / "App.lnk";
    const fs::path backup = p.disabled_dir() / "id-App.lnk";
    const fs::path meta = p.disabled_dir() / "id.json";
    const fs::path machine_backup = p.machine_disabled_dir() / "id-App.lnk";
    const fs::path machine_meta = p.machine_disabled_dir() / "id.json";
    auto folder = [&](fs::path path, fs::path b, fs::path m, bool enabled = true, std::string id = "id") {
        return StartupOperation{
            StartupOperationFolderBackup{id, "App", "s", path, b, m, std::nullopt, enabled}};
    };
    auto reg = [&](RegistryRoot root, std::string subkey, std::string id, bool enabled = true) {
        return StartupOperation{
            StartupOperationRegistryBackup{root, subkey, "Tool", "t.exe", id, std::nullopt, enabled}};
    };
    const std::string common_id = folder_entry_id(common);
    const fs::path common_meta = p.machine_disabled_dir() / (common_id + ".json");
    struct Case {
        StartupOperation op;
        bool allowed;
    } cases[] = {
        {StartupOperationApproved{run, false}, true},
        {StartupOperationApproved{{RegistryRoot::Hklm64, std::string(kApprovedRun32Subkey), "T"}, true},
         true},
        {StartupOperationApproved{{RegistryRoot::Hkcu, std::string(kApprovedFolderSubkey), "a.lnk"}, true},
         true},
        {StartupOperationApproved{{RegistryRoot::Hklm64, std::string(kRunSubkey), "Tool"}, true}, false},
        {StartupOperationApproved{{RegistryRoot::Hklm64, std::string(kApprovedRunSubkey) + "\\x", "T"}, true},
         false},
        {StartupOperationApproved{{RegistryRoot::Hklm64, std::string(kApprovedRunSubkey), "a\\b"}, true},
         false},
        {reg(RegistryRoot::Hklm64, std::string(kRunSubkey), "id"), true},
        // Moved into the machine's store only under the value's own id.
        {reg(RegistryRoot::Hklm64, std::string(kRunOnceSubkey), "id", false), false},
        {reg(RegistryRoot::Hklm64, std::string(kRunOnceSubkey),
             registry_entry_id(RegistryRoot::Hklm32, kRunOnceSubkey, "Tool"), false),
         false},
        {reg(RegistryRoot::Hklm64, std::string(kRunOnceSubkey),
             registry_entry_id(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool"), false),
         true},
        {reg(RegistryRoot::Hkcu, std::string(kRunOnceSubkey), "id", false), true},
        {reg(RegistryRoot::Hklm32, std::string(kPolicyRunSubkey), "id"), true},
        {reg(RegistryRoot::Hklm64, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "id"), false},
        {reg(RegistryRoot::Hklm64, std::string(kRunSubkey) + "\\Sub", "id"), false},
        {reg(RegistryRoot::Hkcu, std::string(kRunSubkey), ""), false},
        {reg(RegistryRoot::Hkcu, std::string(kRunSubkey), "a\\b"), false},
        {StartupOperationRegistryBackup{
             RegistryRoot::Hkcu, std::string(kRunSubkey), "T", "t", "id",
             StartupApprovalLocation{RegistryRoot::Hklm64, "Software\\Classes", "T"}, true},
         false},
        // A file of the common folder is kept in the machine's store, its
        // record named by its id; moved in only under the id the list gives it.
        {folder(common, machine_backup, machine_meta), true},
        {folder(common, backup, meta), false},
        {folder(common, backup, meta, false), false},
        {folder(common, machine_backup, p.machine_disabled_dir() / "other.json"), false},
        {folder(common, machine_backup, machine_meta, false), false},
        {folder(common, machine_backup, common_meta, false, common_id), true},
        {folder(p.user_startup() / "a.lnk", backup, meta), true},
        {folder(p.user_startup() / "a.lnk", machine_backup, machine_meta), false},
        {folder(p.programdata / "App.lnk", backup, meta), false},
        {folder(p.common_startup() / "sub" / "App.lnk", backup, meta), false},
        {folder(p.common_startup() / ".." / "App.lnk", backup, meta), false},
        {folder(common, p.dir / "elsewhere" / "App.lnk", machine_meta), false},
        {folder(common, p.machine_disabled_dir() / ".." / "App.lnk", machine_meta), false},
        {folder(common, machine_backup, p.programdata / "Brenvo" / "id.json"), false},
        {folder(p.user_startup() / "a.lnk", p.disabled_dir() / ".." / "App.lnk", meta), false},
        {folder(p.user_startup() / "a.lnk", backup, p.local / "brenvo" / "id.json"), false},
    };
    for (const auto& c : cases) {
        const auto refusal = startup_operation_refusal(c.op);
        EXPECT_EQ(!refusal, c.allowed) << *serialize_startup_operation(c.op).json;
        if (refusal) {
            EXPECT_THAT(*refusal, StartsWith("拒绝执行："));
            EXPECT_EQ(set_startup_item_state_checked(c.op), refusal);
        }
    }
}

// A folder of the machine's store as the elevated helper makes it; false
// where the system keeps no access lists (Wine 8 makes every folder the
// user's), so that no folder is ever the administrators' alone.
bool make_machine_store(const fs::path& programdata, const fs::path& store) {
    fs::create_directories(programdata);
    for (fs::path parent = programdata; const auto& part : store.lexically_relative(programdata)) {
        const brenvo::fs::NoLinkDir held(parent, programdata, false);
        if (!held.ok()) return false;
        brenvo::fs::create_machine_folder(held.entry(path_text(part)).ref());
        parent /= part;
    }
    return brenvo::fs::NoLinkDir(store, programdata, false).machine_only_writable();
}

// As the elevated helper: a value restored into a machine location is the
// machine store's entry named by the request's id, and the request only
// has to say what the entry says; anything else is refused with nothing
// changed.
TEST_F(StartupItemsTest, MachineValuesAreRestoredFromTheMachineStoreOnly) {
    set_registry_for_testing(&p.admin);
    const auto hkcu = RegistryRoot::Hkcu, hklm64 = RegistryRoot::Hklm64;
    const std::string id = registry_entry_id(hklm64, kRunOnceSubkey, "Tool");
    auto entry = [&](RegistryRoot store, std::string_view root, std::string_view subkey,
                     std::string_view name,
                     std::string_view value) { store_record(id, root, subkey, name, value, store); };
    const StartupOperationRegistryBackup restore{
        hklm64, std::string(kRunOnceSubkey), "Tool", "tool.exe", id, std::nullopt, true};
    const struct {
        const char* what;
        std::function<void()> setup;
        std::string_view refusal;
    } cases[] = {
        {"no store holds it", [] {}, kRefusedNotInMachineStore},
        {"the user's store holds it", [&] { entry(hkcu, "HKLM64", kRunOnceSubkey, "Tool", "tool.exe"); },
         kRefusedNotInMachineStore},
        {"another program's data", [&] { entry(hklm64, "HKLM64", kRunOnceSubkey, "Tool", "other.exe"); },
         kRefusedDisagreesWithMachineStore},
        {"another key", [&] { entry(hklm64, "HKLM64", kRunSubkey, "Tool", "tool.exe"); },
         kRefusedDisagreesWithMachineStore},
        {"another name", [&] { entry(hklm64, "HKLM64", kRunOnceSubkey, "Other", "tool.exe"); },
         kRefusedDisagreesWithMachineStore},
        {"another view", [&] { entry(hklm64, "HKLM32", kRunOnceSubkey, "Tool", "tool.exe"); },
         kRefusedDisagreesWithMachineStore},
        {"a user's value in the machine's store",
         [&] { entry(hklm64, "HKCU", kRunOnceSubkey, "Tool", "tool.exe"); }, kRefusedNotInMachineStore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.admin.delete_tree(hkcu, kDisabledStoreSubkey);
        p.admin.delete_tree(hklm64, kDisabledStoreSubkey);
        c.setup();
        const bool had_entry = p.key_exists(hklm64, store_key(id));
        EXPECT_EQ(set_startup_item_state_checked(restore), std::string(c.refusal));
        EXPECT_EQ(machine_restore_refusal(restore), std::string(c.refusal)) << "as seen before the prompt";
        EXPECT_FALSE(p.key_exists(hklm64, kRunOnceSubkey));
        EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm32, kRunOnceSubkey));
        EXPECT_EQ(p.key_exists(hklm64, store_key(id)), had_entry);
    }

    p.admin.delete_tree(hkcu, kDisabledStoreSubkey);
    entry(hklm64, "HKLM64", kRunOnceSubkey, "Tool", "tool.exe");
    EXPECT_EQ(machine_restore_refusal(restore), std::nullopt);
    EXPECT_EQ(set_startup_item_state_checked(restore), std::nullopt);
    EXPECT_EQ(p.text(hklm64, kRunOnceSubkey, "Tool"), "tool.exe");
    EXPECT_FALSE(p.key_exists(hklm64, store_key(id)));

    // Switched off again: what the registry holds goes into the machine's
    // store; a value that is not there leaves no entry.
    EXPECT_EQ(set_startup_item_state_checked(StartupOperationRegistryBackup{
                  hklm64, std::string(kRunOnceSubkey), "Tool", "evil.exe", id, std::nullopt, false}),
              std::nullopt);
    EXPECT_EQ(p.text(hklm64, store_key(id), "Value"), "tool.exe");
    EXPECT_FALSE(p.key_exists(hkcu, kDisabledStoreSubkey));
    p.admin.delete_tree(hklm64, kDisabledStoreSubkey);
    EXPECT_EQ(set_startup_item_state_checked(StartupOperationRegistryBackup{
                  hklm64, std::string(kRunOnceSubkey), "Tool", "tool.exe", id, std::nullopt, false}),
              std::nullopt);
    EXPECT_FALSE(p.key_exists(hklm64, kDisabledStoreSubkey));
    EXPECT_FALSE(p.key_exists(hkcu, kDisabledStoreSubkey));
    // A value whose data no store can keep stays where it is.
    p.set_bytes(hklm64, kRunOnceSubkey, "Tool", {1, 2, 3});
    EXPECT_EQ(set_startup_item_state_checked(StartupOperationRegistryBackup{
                  hklm64, std::string(kRunOnceSubkey), "Tool", "tool.exe", id, std::nullopt, false}),
              std::string(kRefusedValueNotText));
    EXPECT_EQ(p.bytes(hklm64, kRunOnceSubkey, "Tool"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(p.key_exists(hklm64, kDisabledStoreSubkey));
}

// The same for a file of the common startup folder: it is restored only
// from the machine's folder, by the record named by its id, while no one but
// the administrators can change that folder.
TEST_F(StartupItemsTest, CommonFilesAreRestoredFromTheMachineStoreOnly) {
    const fs::path file = p.common_startup() / "App.lnk";
    const std::string id = folder_entry_id(file);
    const fs::path store = p.machine_disabled_dir();
    const fs::path backup = store / (id + "-App.lnk"), meta = store / (id + ".json");
    const StartupOperationFolderBackup restore{id,     "App", "公共启动文件夹", file,
                                               backup, meta,  std::nullopt,     true};
    auto record = [&](std::string rid, fs::path original, fs::path kept) {
        write_file(meta, *serialize_startup_folder_backup(
                              {std::move(rid), "App", "公共启动文件夹", path_text(original), path_text(kept)})
                              .json);
    };
    fs::create_directories(p.common_startup());
    EXPECT_EQ(set_startup_item_state_checked(restore), std::string(kRefusedNotInMachineStore))
        << "no store yet";
    const bool kept = make_machine_store(p.programdata, store);
    const std::string open_store = std::string(kRefusedMachineStoreOpen) + path_text(store);
    const struct {
        const char* what;
        std::function<void()> setup;
        std::string refusal;
    } cases[] = {
        {"a backup without its record", [] {}, std::string(kRefusedNotInMachineStore)},
        {"the record of another file", [&] { record(id, p.common_startup() / "Other.lnk", backup); },
         std::string(kRefusedDisagreesWithMachineStore)},
        {"a record keeping it elsewhere", [&] { record(id, file, store / "other.lnk"); },
         std::string(kRefusedDisagreesWithMachineStore)},
        {"a record of another id", [&] { record("0123456789abcdef", file, backup); },
         std::string(kRefusedDisagreesWithMachineStore)},
        {"a record that is not one", [&] { write_file(meta, "{}"); }, std::string(kRefusedNotInMachineStore)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(meta);
        write_file(backup, "shortcut");
        c.setup();
        const std::string refusal = kept ? c.refusal : open_store;
        EXPECT_EQ(set_startup_item_state_checked(restore), refusal);
        EXPECT_EQ(machine_restore_refusal(restore), refusal) << "as seen before the prompt";
        EXPECT_THAT(file_names(p.common_startup()), IsEmpty());
        EXPECT_EQ(read_file(backup), "shortcut");
    }

    record(id, file, backup);
    if (!kept) {
        // Where the folder is never the administrators' alone nothing is
        // taken from it.
        EXPECT_EQ(set_startup_item_state_checked(restore), open_store);
        EXPECT_THAT(file_names(p.common_startup()), IsEmpty());
        return;
    }
    // Open to others' writes, the folder's records count for nothing.
#ifndef _WIN32
    ::chmod(store.c_str(), 0777);
    EXPECT_EQ(set_startup_item_state_checked(restore), open_store);
    EXPECT_THAT(file_names(p.common_startup()), IsEmpty());
    ::chmod(store.c_str(), 0755);
#endif
    EXPECT_EQ(machine_restore_refusal(restore), std::nullopt);
    EXPECT_EQ(set_startup_item_state_checked(restore), std::nullopt);
    EXPECT_EQ(read_file(file), "shortcut");
    EXPECT_THAT(file_names(store), IsEmpty());

    // And out again: into the machine's folder, with its record.
    const StartupOperationFolderBackup out{id,     "App", "公共启动文件夹", file,
                                           backup, meta,  std::nullopt,     false};
    EXPECT_EQ(set_startup_item_state_checked(out), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_file(backup), "shortcut");
    EXPECT_EQ(parse_startup_folder_backup(read_file(meta)),
              (StartupFolderBackup{id, "App", "公共启动文件夹", path_text(file), path_text(backup)}));
    EXPECT_THAT(file_names(p.disabled_dir()), IsEmpty());
}

// Beside the user's entries the list shows the machine's, with the same
// texts; an id is listed once, the machine's first. What an older build left
// in the user's store for a machine location is listed too (its restore is
// refused), and a machine folder that others can change is not read.
TEST_F(StartupItemsTest, TheMachineStoreIsListedBesideTheUsers) {
    const auto hkcu = RegistryRoot::Hkcu, hklm64 = RegistryRoot::Hklm64, hklm32 = RegistryRoot::Hklm32;
    const std::string driver = registry_entry_id(hklm64, kRunOnceSubkey, "Driver");
    store_record(driver, "HKLM64", kRunOnceSubkey, "Driver", "drv.exe", hklm64);
    store_record(driver, "HKLM64", kRunOnceSubkey, "Driver", "old.exe", hkcu);  // listed once, the machine's
    store_record("00000000000000aa", "HKCU", kRunOnceSubkey, "NotMachine", "x.exe", hklm64);
    store_record("00000000000000bb", "HKLM32", kPolicyRunSubkey, "Legacy", "legacy.exe", hkcu);
    store_record("00000000000000cc", "HKLM32", kRunSubkey, "Viewer", "viewer.exe", hklm64);

    const fs::path common = p.common_startup() / "Zip.lnk";
    const std::string zip = folder_entry_id(common);
    const bool kept = make_machine_store(p.programdata, p.machine_disabled_dir());
    write_file(p.machine_disabled_dir() / (zip + "-Zip.lnk"), "shortcut");
    write_file(p.machine_disabled_dir() / (zip + ".json"),
               *serialize_startup_folder_backup({zip, "Zip", "公共启动文件夹", path_text(common),
                                                 path_text(p.machine_disabled_dir() / (zip + "-Zip.lnk"))})
                    .json);
    file_record("00000000000000dd", p.common_startup() / "Old.lnk",
                p.disabled_dir() / "00000000000000dd-Old.lnk");

    std::vector<std::string> expected = {
        "off Driver | 系统注册表 64 位 · 已由本软件备份", "off Legacy | 系统注册表 32 位 · 已由本软件备份",
        "off Old | 当前用户启动文件夹", "off Viewer | 系统注册表 32 位 · 已由本软件备份"};
    if (kept) expected.push_back("off Zip | 公共启动文件夹");
    auto shown = [] {
        std::vector<std::string> out;
        for (const auto& i : enumerate_startup_items())
            out.push_back((i.enabled ? "on  " : "off ") + i.name + " | " + i.source);
        return out;
    };
    EXPECT_EQ(shown(), expected);
    const StartupItem driver_item = only("Driver");
    EXPECT_EQ(driver_item.command, "drv.exe");
    EXPECT_EQ(registry_location(driver_item).root, hklm64);
    const StartupItem viewer = only("Viewer");
    EXPECT_EQ(registry_location(viewer).root, hklm32);
    EXPECT_EQ(viewer.approval,
              (StartupApprovalLocation{hklm64, std::string(kApprovedRun32Subkey), "Viewer"}));
    if (kept) {
        const StartupItem z = only("Zip");
        const auto& loc = std::get<StartupFolderLocation>(z.location);
        EXPECT_TRUE(loc.in_backup);
        EXPECT_EQ(loc.path, common);
        EXPECT_EQ(loc.metadata_path, p.machine_disabled_dir() / (zip + ".json"));
        EXPECT_EQ(z.approval,
                  (StartupApprovalLocation{hklm64, std::string(kApprovedFolderSubkey), "Zip.lnk"}));
    }
#ifndef _WIN32
    ::chmod(p.machine_disabled_dir().c_str(), 0777);
    expected.pop_back();
    EXPECT_EQ(shown(), expected);
#endif

    // A live file of the common folder would go into the machine's folder.
    write_file(p.common_startup() / "Live.lnk", "shortcut");
    const StartupItem live_item = only("Live");
    const auto& live = std::get<StartupFolderLocation>(live_item.location);
    EXPECT_EQ(live.backup_path.parent_path(), p.machine_disabled_dir());
    EXPECT_EQ(live.metadata_path,
              p.machine_disabled_dir() / (folder_entry_id(p.common_startup() / "Live.lnk") + ".json"));
}

}  // namespace
}  // namespace brenvo
