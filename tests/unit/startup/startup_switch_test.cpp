#include "backend/startup/startup_switch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "core/path_util.h"
#include "fakes/startup_profile.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/registry.h"
#include "support.h"
#include "unit/startup/startup_items_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::file_names;
using test::kDisabledBytes;
using test::read_file;
using test::StartupItemsTest;
using test::write_file;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(StartupItemsTest, ApprovalBytesWrittenForDisableAndEnable) {
    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "Tool", "tool.exe");
    const StartupItem tool = only("Tool");
    ASSERT_TRUE(tool.enabled);
    auto plan = plan_startup_operation(tool, false);
    ASSERT_TRUE(plan.operation);
    EXPECT_FALSE(plan.elevated);
    EXPECT_EQ(set_startup_item_state(*plan.operation), std::nullopt);
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedRunSubkey, "Tool"), kDisabledBytes);
    EXPECT_EQ(p.admin.query_value(RegistryRoot::Hkcu, kApprovedRunSubkey, "Tool").value.type,
              regtype::kBinary);
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, kRunSubkey, "Tool"), "tool.exe") << "the Run value stays";
    EXPECT_FALSE(only("Tool").enabled);

    EXPECT_EQ(set_startup_item_state(StartupOperationApproved{*tool.approval, true}), std::nullopt);
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedRunSubkey, "Tool"), test::kApprovalEnabledBytes);
    EXPECT_TRUE(only("Tool").enabled);

    // A clock before 1970 still writes 1970.
    p.clock.set(std::chrono::system_clock::time_point(std::chrono::seconds(-86400)));
    EXPECT_EQ(approval_state_bytes(false),
              (Bytes{0x03, 0, 0, 0, 0x00, 0x80, 0x3e, 0xd5, 0xde, 0xb1, 0x9d, 0x01}));

    // The machine's keys need the elevated helper.
    const StartupApprovalLocation machine{RegistryRoot::Hklm64, std::string(kApprovedRunSubkey), "Tool"};
    p.set_bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Other", test::kApprovalEnabledBytes);
    EXPECT_EQ(write_approval_state(machine, false), os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(p.bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Tool"), std::nullopt);
}

// A machine that never had an entry switched off has no StartupApproved
// keys (Run32 is the one most often missing): the first switch makes the key,
// in every root, and writes the state into it.
TEST_F(StartupItemsTest, MissingApprovalKeysAreMadeByTheFirstSwitch) {
    set_registry_for_testing(&p.admin);  // as the elevated helper
    const struct {
        RegistryRoot root;
        std::string_view subkey;
    } cases[] = {
        {RegistryRoot::Hklm64, kApprovedRun32Subkey},  {RegistryRoot::Hklm64, kApprovedRunSubkey},
        {RegistryRoot::Hklm64, kApprovedFolderSubkey}, {RegistryRoot::Hkcu, kApprovedRunSubkey},
        {RegistryRoot::Hkcu, kApprovedFolderSubkey},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(p.key_exists(c.root, c.subkey)) << c.subkey;
        const StartupApprovalLocation where{c.root, std::string(c.subkey), "Tool"};
        EXPECT_EQ(set_startup_item_state(StartupOperationApproved{where, false}), std::nullopt) << c.subkey;
        EXPECT_EQ(p.bytes(c.root, c.subkey, "Tool"), kDisabledBytes) << c.subkey;
        EXPECT_FALSE(read_approval_state(where));
    }

    // And the whole switch of a value of the machine's 32-bit Run key.
    set_registry_for_testing(&p.user);
    p.admin.delete_tree(RegistryRoot::Hklm64, kApprovedRun32Subkey);
    p.set_text(RegistryRoot::Hklm32, kRunSubkey, "Tool32", "tool32.exe");
    const StartupItem tool = only("Tool32");
    ASSERT_TRUE(tool.approval);
    set_registry_for_testing(&p.admin);
    EXPECT_EQ(set_startup_item_state(*plan_startup_operation(tool, false).operation), std::nullopt);
    set_registry_for_testing(&p.user);
    EXPECT_FALSE(only("Tool32").enabled);
}

// Forwards to a store; deleting one value name fails.
class FailingDelete : public Registry {
public:
    FailingDelete(Registry& inner, std::string name, int code)
        : inner_(inner), name_(std::move(name)), code_(code) {}
    int check_key(RegistryRoot r, std::string_view p, RegistryAccess a) override {
        return inner_.check_key(r, p, a);
    }
    int create_key(RegistryRoot r, std::string_view p, bool* c) override {
        return inner_.create_key(r, p, c);
    }
    int delete_key(RegistryRoot r, std::string_view p) override { return inner_.delete_key(r, p); }
    int delete_tree(RegistryRoot r, std::string_view p) override { return inner_.delete_tree(r, p); }
    RegResult<RegistryValue> query_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return inner_.query_value(r, p, n);
    }
    int set_value(RegistryRoot r, std::string_view p, std::string_view n, std::uint32_t t,
                  const std::vector<std::uint8_t>& d) override {
        return inner_.set_value(r, p, n, t, d);
    }
    int delete_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return n == name_ ? code_ : inner_.delete_value(r, p, n);
    }
    RegResult<std::string> enum_subkey(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_subkey(r, p, i);
    }
    RegResult<RegistryValue> enum_value(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_value(r, p, i);
    }
    RegResult<RegistryKeyInfo> query_info(RegistryRoot r, std::string_view p) override {
        return inner_.query_info(r, p);
    }
    RegResult<RegistryTree> read_tree(RegistryRoot r, std::string_view p) override {
        return inner_.read_tree(r, p);
    }

private:
    Registry& inner_;
    std::string name_;
    int code_;
};

TEST_F(StartupItemsTest, RegistryValueMovedIntoTheStoreAndBack) {
    const std::string data = "\"C:\\Tool\\tool.exe\" -x";
    p.set_text(RegistryRoot::Hkcu, kRunOnceSubkey, "Tool", data);
    const StartupItem tool = only("Tool");
    ASSERT_TRUE(tool.enabled);
    const std::string entry = store_key(tool.id);

    EXPECT_EQ(startup_operations(tool, false).message, "已禁用启动项：Tool");
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, entry, "Root"), "HKCU");
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, entry, "Subkey"), std::string(kRunOnceSubkey));
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, entry, "Name"), "Tool");
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, entry, "Value"), data);
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kRunOnceSubkey, "Tool"), std::nullopt);

    const StartupItem stored = only("Tool");
    EXPECT_FALSE(stored.enabled);
    EXPECT_EQ(stored.source, "当前用户注册表 · 已由本软件备份");
    EXPECT_EQ(stored.id, tool.id);
    const StartupUpdate back = startup_operations(stored, true);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.message, "已启用启动项：Tool");
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, kRunOnceSubkey, "Tool"), data);
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hkcu, entry));
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0], tool);

    // The value cannot be deleted: the store entry is rolled back.
    FailingDelete failing(p.user, "Tool", oserr::kAccessDenied);
    set_registry_for_testing(&failing);
    EXPECT_EQ(set_startup_item_state(*plan_startup_operation(tool, false).operation),
              os_error_text(oserr::kAccessDenied));
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hkcu, entry));
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, kRunOnceSubkey, "Tool"), data);

    // A value already gone counts as moved.
    set_registry_for_testing(&p.user);
    p.admin.delete_value(RegistryRoot::Hkcu, kRunOnceSubkey, "Tool");
    EXPECT_EQ(set_startup_item_state(*plan_startup_operation(tool, false).operation), std::nullopt);
    EXPECT_TRUE(p.key_exists(RegistryRoot::Hkcu, entry));
}

TEST_F(StartupItemsTest, StartupFileMovedIntoTheFileStoreAndBack) {
    const fs::path file = p.user_startup() / "App.lnk";
    write_file(file, "shortcut");
    const StartupItem app = only("App");
    const auto& loc = std::get<StartupFolderLocation>(app.location);
    StartupOperationFolderBackup op{app.id,          app.name,          app.source,   loc.path,
                                    loc.backup_path, loc.metadata_path, app.approval, false};

    // A link planted at the record's place is not written through (where
    // the system makes links: Wine 8 makes none).
    fs::create_directories(p.disabled_dir());
    write_file(p.dir / "victim", "keep");
    std::error_code linked;
    fs::create_symlink(p.dir / "victim", loc.metadata_path, linked);
#ifndef _WIN32
    ASSERT_FALSE(linked) << linked.message();
#endif
    if (!linked) {
        // The record takes the link's name: the link is gone, not followed.
        EXPECT_EQ(set_startup_item_state(op), std::nullopt);
        EXPECT_EQ(read_file(p.dir / "victim"), "keep");
        EXPECT_FALSE(fs::is_symlink(loc.metadata_path));
        EXPECT_TRUE(fs::exists(loc.backup_path));
        ASSERT_FALSE(set_startup_item_state(StartupOperationFolderBackup{
            op.id, op.name, op.source, op.path, op.backup_path, op.metadata_path, std::nullopt, true}));
    }

    EXPECT_EQ(set_startup_item_state(op), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_file(loc.backup_path), "shortcut");
    // A path in JSON: on Windows its "\" are written "\\".
    const auto quoted = [](const fs::path& path) { return nlohmann::json(path_text(path)).dump(); };
    EXPECT_EQ(read_file(loc.metadata_path), "{\n  \"id\": \"" + app.id +
                                                "\",\n  \"name\": \"App\",\n  \"source\": \"" + app.source +
                                                "\",\n  \"original_path\": " + quoted(file) +
                                                ",\n  \"backup_path\": " + quoted(loc.backup_path) + "\n}");
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedFolderSubkey, "App.lnk"), std::nullopt)
        << "moving a file leaves its state alone";
    EXPECT_EQ(set_startup_item_state(op), std::string(kStartupFileMissing));

    const StartupItem stored = only("App");
    EXPECT_FALSE(stored.enabled);
    EXPECT_TRUE(std::get<StartupFolderLocation>(stored.location).in_backup);

    // A file of the same name has appeared: the backup is kept.
    write_file(file, "newer");
    EXPECT_EQ(startup_operations(stored, true).message, kRestoreTargetTaken);
    EXPECT_EQ(read_file(file), "newer");
    EXPECT_EQ(read_file(loc.backup_path), "shortcut");
    EXPECT_TRUE(fs::exists(loc.metadata_path));

    fs::remove(file);
    const StartupUpdate back = startup_operations(stored, true);
    EXPECT_EQ(back.message, "已启用启动项：App");
    EXPECT_EQ(read_file(file), "shortcut");
    EXPECT_THAT(file_names(p.disabled_dir()), IsEmpty());
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedFolderSubkey, "App.lnk"), test::kApprovalEnabledBytes);
    EXPECT_EQ(set_startup_item_state(StartupOperationFolderBackup{
                  op.id, op.name, op.source, op.path, op.backup_path, op.metadata_path, std::nullopt, true}),
              std::string(kRestoreTargetTaken));
    fs::remove(file);
    EXPECT_EQ(set_startup_item_state(StartupOperationFolderBackup{
                  op.id, op.name, op.source, op.path, op.backup_path, op.metadata_path, std::nullopt, true}),
              std::string(kBackupMissing));
}

// A link to the folder `target` at `link`; false where the system makes
// none (Wine reports success for a link to a folder and makes nothing).
bool make_folder_link(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(target, link, ec);
    return !ec && fs::is_symlink(link);
}

// The checks of where a file may move are made on names; the moves
// themselves happen only in the real folders. A startup folder, a folder on
// its way or the disabled-startup folder replaced by a link is refused, and
// nothing the link names is touched; a startup file that is a link moves as
// the link.
TEST_F(StartupItemsTest, FileMovesRefuseLinksInPlaceOfTheFolders) {
    const fs::path elsewhere = p.dir / "elsewhere";
    // A file of the common folder goes into the machine's store, under the
    // id the list gives it; its record there is what a restore needs.
    struct Places {
        fs::path backup, meta;
        StartupOperation op;
    };
    auto places = [&](const fs::path& path, bool enabled) {
        const bool machine = path_within(path, p.programdata);
        const fs::path dir = machine ? p.machine_disabled_dir() : p.disabled_dir();
        const std::string id = folder_entry_id(path);
        const fs::path backup = dir / (id + "-App.lnk"), meta = dir / (id + ".json");
        return Places{backup, meta,
                      StartupOperationFolderBackup{id, "App", "公共启动文件夹", path, backup, meta,
                                                   std::nullopt, enabled}};
    };
    auto record_of = [](const StartupOperation& op) {
        const auto& f = std::get<StartupOperationFolderBackup>(op);
        return *serialize_startup_folder_backup(
                    {f.id, f.name, f.source, path_text(f.path), path_text(f.backup_path)})
                    .json;
    };
    const struct {
        const char* what;
        fs::path link, target;  // the link made for the case
        fs::path file;          // the startup file the request names
    } cases[] = {
        {"the startup folder", p.common_startup(), elsewhere, p.common_startup() / "App.lnk"},
        {"a folder on its way", p.programdata / "Microsoft" / "Windows" / "Start Menu", elsewhere,
         p.common_startup() / "App.lnk"},
        {"the user's startup folder", p.user_startup(), elsewhere, p.user_startup() / "App.lnk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(p.programdata);
        fs::remove_all(p.roaming);
        fs::remove_all(p.disabled_dir());
        fs::remove_all(elsewhere);
        write_file(elsewhere / "App.lnk", "someone else's");
        // For the folder on the way, what the link names holds the rest of the path.
        write_file(elsewhere / "Programs" / "Startup" / "App.lnk", "someone else's too");
        if (!make_folder_link(c.target, c.link)) GTEST_SKIP() << "this system makes no links to folders";
        ASSERT_TRUE(fs::exists(c.file));
        const std::string before = read_file(c.file);

        // Moving it out: refused, the file stays where the link leads.
        const Places out = places(c.file, false);
        EXPECT_THAT(set_startup_item_state_checked(out.op).value_or(""), StartsWith("拒绝执行："));
        EXPECT_EQ(read_file(c.file), before);
        EXPECT_THAT(file_names(p.disabled_dir()), IsEmpty());
        EXPECT_THAT(file_names(p.machine_disabled_dir()), IsEmpty());

        // Moving a backup in, with its record: refused, nothing arrives there.
        fs::remove(c.file);
        const Places in = places(c.file, true);
        write_file(in.backup, "planted");
        write_file(in.meta, record_of(in.op));
        EXPECT_THAT(set_startup_item_state_checked(in.op).value_or(""), StartsWith(kRefusedNotARealFolder));
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_EQ(read_file(in.backup), "planted");
        EXPECT_TRUE(fs::exists(in.meta));
        fs::remove(c.link);
    }

    // A store's folder itself a link: nothing is written or moved there.
    const struct {
        fs::path file, store;
    } stores[] = {{p.user_startup() / "App.lnk", p.disabled_dir()},
                  {p.common_startup() / "App.lnk", p.machine_disabled_dir()}};
    for (const auto& st : stores) {
        SCOPED_TRACE(path_text(st.store));
        fs::remove_all(p.disabled_dir());
        fs::remove_all(p.programdata);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        write_file(st.file, "shortcut");
        ASSERT_TRUE(make_folder_link(elsewhere, st.store));
        EXPECT_THAT(set_startup_item_state_checked(places(st.file, false).op).value_or(""),
                    StartsWith(kRefusedNotARealFolder));
        EXPECT_EQ(read_file(st.file), "shortcut");
        EXPECT_THAT(file_names(elsewhere), IsEmpty());
        fs::remove(st.store);
    }

    // The startup file a link to a file elsewhere: it is moved as the link it
    // is, never what it names, and back again; a record that is a link is
    // refused, as what it names may be anything.
    const fs::path file = p.user_startup() / "App.lnk";
    const Places out = places(file, false), back = places(file, true);
    write_file(elsewhere / "secret", "theirs");
    fs::remove(file);
    fs::create_symlink(elsewhere / "secret", file);
    EXPECT_EQ(set_startup_item_state_checked(out.op), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_TRUE(fs::is_symlink(out.backup));
    EXPECT_EQ(fs::read_symlink(out.backup), elsewhere / "secret");
    EXPECT_EQ(read_file(elsewhere / "secret"), "theirs");
    EXPECT_EQ(set_startup_item_state_checked(back.op), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out.backup)));
    EXPECT_EQ(read_file(elsewhere / "secret"), "theirs");
}

// A link in a startup folder starts the file it names: it is listed as the
// startup file it is and switched off and on as a link; one that names a
// folder or nothing starts no program and is not listed.
TEST_F(StartupItemsTest, ALinkInAStartupFolderIsAStartupFile) {
    const fs::path program = p.dir / "elsewhere" / "sync.exe";
    write_file(program, "MZ");
    fs::create_directories(p.user_startup());
    std::error_code ec;
    fs::create_symlink(program, p.user_startup() / "Sync.exe", ec);
    if (ec || !fs::is_symlink(p.user_startup() / "Sync.exe")) GTEST_SKIP() << "this system makes no links";
    fs::create_directory_symlink(p.dir / "elsewhere", p.user_startup() / "Folder.lnk");
    fs::create_symlink(p.dir / "nothing.exe", p.user_startup() / "Gone.exe");
    const std::vector<StartupItem> items = enumerate_startup_items();
    ASSERT_EQ(items.size(), 1u);
    const StartupItem& sync = items[0];
    EXPECT_EQ(sync.name, "Sync");
    EXPECT_EQ(sync.command, path_text(p.user_startup() / "Sync.exe"));
    EXPECT_TRUE(sync.enabled);

    // Off by its StartupApproved state, then moved into the store as itself.
    EXPECT_EQ(startup_operations(sync, false).message, "已禁用启动项：Sync");
    EXPECT_TRUE(fs::is_symlink(p.user_startup() / "Sync.exe"));
    StartupItem moved = sync;
    auto& loc = std::get<StartupFolderLocation>(moved.location);
    StartupOperationFolderBackup op{moved.id,        moved.name,        moved.source,   loc.path,
                                    loc.backup_path, loc.metadata_path, moved.approval, false};
    EXPECT_EQ(set_startup_item_state_checked(op), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(loc.backup_path));
    EXPECT_EQ(read_file(program), "MZ");
    const StartupItem stored = only("Sync");
    EXPECT_TRUE(std::get<StartupFolderLocation>(stored.location).in_backup);
    EXPECT_EQ(startup_operations(stored, true).message, "已启用启动项：Sync");
    EXPECT_TRUE(fs::is_symlink(p.user_startup() / "Sync.exe"));
    EXPECT_EQ(fs::read_symlink(p.user_startup() / "Sync.exe"), program);
}

}  // namespace
}  // namespace brenvo
