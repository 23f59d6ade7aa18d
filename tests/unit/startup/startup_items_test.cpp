#include "backend/startup/startup_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/frame/handlers.h"
#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_operation.h"
#include "backend/startup/startup_switch.h"
#include "core/path_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "fakes/startup_profile.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "support.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::file_names;
using test::read_file;
using test::write_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Bytes = std::vector<std::uint8_t>;

const Bytes kDisabledBytes = {0x03, 0, 0, 0, 0x00, 0xc0, 0x89, 0x76, 0x45, 0x3c, 0xda, 0x01};

const StartupItem* find_item(const std::vector<StartupItem>& items, std::string_view name,
                             std::string_view source) {
    for (const auto& i : items)
        if (i.name == name && i.source == source) return &i;
    return nullptr;
}

const StartupRegistryLocation& registry_location(const StartupItem& i) {
    return std::get<StartupRegistryLocation>(i.location);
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
    void file_record(std::string_view id, const fs::path& original, const fs::path& backup,
                     bool with_file = true) {
        StartupFolderBackup r{std::string(id), original.stem().string(), "当前用户启动文件夹",
                              original.string(), backup.string()};
        write_file(p.disabled_dir() / (std::string(id) + ".json"), *serialize_startup_folder_backup(r).json);
        if (with_file) write_file(backup, "shortcut");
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

TEST_F(StartupItemsTest, EnumerationOverEverySource) {
    const auto hkcu = RegistryRoot::Hkcu, hklm64 = RegistryRoot::Hklm64, hklm32 = RegistryRoot::Hklm32;
    p.set_text(hkcu, kRunSubkey, "Off", "off.exe");
    p.set_bytes(hkcu, kApprovedRunSubkey, "Off", {0x03, 0, 0, 0});
    p.set_text(hkcu, kRunSubkey, "On", "on.exe");
    p.set_bytes(hkcu, kApprovedRunSubkey, "On", {0x02});
    p.set_text(hkcu, kRunSubkey, "Plain", "plain.exe");
    p.set_text(hkcu, kRunSubkey, "Blank", "  ");
    p.set_text(hkcu, kRunSubkey, "", "\"C:\\Program Files\\Sync\\sync.exe\" /min");
    p.set_text(hkcu, kRunOnceSubkey, "Once", "once.exe");
    // One name in both machine views; the 32-bit one keeps its state in Run32
    // of the 64-bit view.
    p.set_text(hklm64, kRunSubkey, "Both", "both64.exe");
    p.set_text(hklm32, kRunSubkey, "Both", "both32.exe");
    p.set_bytes(hklm64, kApprovedRunSubkey, "Both", {0x02});
    p.set_bytes(hklm64, kApprovedRun32Subkey, "Both", {0x07});
    p.set_bytes(hklm32, kApprovedRun32Subkey, "Both", {0x02});  // the wrong view: not read
    // A stored value that is live again, a stored one, a planted one.
    p.set_text(hkcu, kRunSubkey, "Back", "back.exe");
    store_record(startup_item_id("registry|HKCU|" + std::string(kRunSubkey) + "|Back"), "HKCU", kRunSubkey,
                 "Back", "back.exe");
    store_record("00000000000000aa", "HKCU", kRunOnceSubkey, "Moved", "moved.exe");
    store_record("00000000000000bb", "HKLM64", "Software\\Classes\\exefile\\shell\\open\\command", "Planted",
                 "evil.exe");
    store_record("00000000000000cc", "HKLM", kRunSubkey, "BadRoot", "x.exe");
    // Startup folder files and the file store.
    write_file(p.user_startup() / "App.LNK", "shortcut");
    write_file(p.user_startup() / "notes.txt", "text");
    file_record("00000000000000dd", p.user_startup() / "Gone.lnk",
                p.disabled_dir() / "00000000000000dd-Gone.lnk");
    file_record("00000000000000ee", p.user_startup() / "Lost.lnk",
                p.disabled_dir() / "00000000000000ee-Lost.lnk", false);
    file_record("00000000000000ff", p.user_startup() / "Away.lnk", p.dir / "elsewhere" / "Away.lnk");
    file_record("0000000000000011", p.programdata / "Microsoft" / "Away2.lnk",
                p.disabled_dir() / "0000000000000011-Away2.lnk");

    const auto items = enumerate_startup_items();
    std::vector<std::string> shown;
    for (const auto& i : items) shown.push_back((i.enabled ? "on  " : "off ") + i.name + " | " + i.source);
    EXPECT_THAT(shown,
                ElementsAre("on  App | 当前用户启动文件夹", "on  Back | 当前用户注册表 · Run",
                            "on  Both | 系统注册表 64 位 · Run", "on  On | 当前用户注册表 · Run",
                            "on  Once | 当前用户注册表 · RunOnce", "on  Plain | 当前用户注册表 · Run",
                            "on  sync | 当前用户注册表 · Run", "off Both | 系统注册表 32 位 · Run",
                            "off Gone | 当前用户启动文件夹", "off Moved | 当前用户注册表 · 已由本软件备份",
                            "off Off | 当前用户注册表 · Run"));

    const StartupItem* once = find_item(items, "Once", "当前用户注册表 · RunOnce");
    ASSERT_NE(once, nullptr);
    EXPECT_FALSE(once->approval);
    EXPECT_TRUE(registry_location(*once).toggle_by_move);
    EXPECT_EQ(once->id, startup_item_id("registry|HKCU|" + std::string(kRunOnceSubkey) + "|Once"));
    EXPECT_EQ(registry_location(*once).disabled_id, once->id);

    const StartupItem* both64 = find_item(items, "Both", "系统注册表 64 位 · Run");
    const StartupItem* both32 = find_item(items, "Both", "系统注册表 32 位 · Run");
    ASSERT_TRUE(both64 && both32);
    EXPECT_NE(both64->id, both32->id);
    EXPECT_EQ(both32->approval,
              (StartupApprovalLocation{RegistryRoot::Hklm64, std::string(kApprovedRun32Subkey), "Both"}));
    EXPECT_FALSE(registry_location(*both32).toggle_by_move);

    const StartupItem* moved = find_item(items, "Moved", "当前用户注册表 · 已由本软件备份");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->id, "00000000000000aa");
    EXPECT_EQ(moved->command, "moved.exe");
    EXPECT_TRUE(registry_location(*moved).toggle_by_move);

    const StartupItem* app = find_item(items, "App", "当前用户启动文件夹");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->command, (p.user_startup() / "App.LNK").string());
    EXPECT_EQ(app->approval,
              (StartupApprovalLocation{RegistryRoot::Hkcu, std::string(kApprovedFolderSubkey), "App.LNK"}));
    const auto& app_loc = std::get<StartupFolderLocation>(app->location);
    EXPECT_FALSE(app_loc.in_backup);
    EXPECT_EQ(app_loc.backup_path, p.disabled_dir() / (app->id + "-App.LNK"));
    EXPECT_EQ(app_loc.metadata_path, p.disabled_dir() / (app->id + ".json"));

    const StartupItem* gone = find_item(items, "Gone", "当前用户启动文件夹");
    ASSERT_NE(gone, nullptr);
    const auto& gone_loc = std::get<StartupFolderLocation>(gone->location);
    EXPECT_TRUE(gone_loc.in_backup);
    EXPECT_EQ(gone_loc.path, p.user_startup() / "Gone.lnk");
    EXPECT_EQ(gone_loc.metadata_path, p.disabled_dir() / "00000000000000dd.json");
    EXPECT_EQ(gone->approval,
              (StartupApprovalLocation{RegistryRoot::Hkcu, std::string(kApprovedFolderSubkey), "Gone.lnk"}));
}

// A record beside a moved file holds five short texts: one past 1 MiB is a
// damaged one and is left out, as a record that cannot be read.
TEST_F(StartupItemsTest, ARecordPastItsBoundIsLeftOut) {
    const std::string id = "00000000000000ee";
    file_record(id, p.user_startup() / "Big.lnk", p.disabled_dir() / (id + "-Big.lnk"));
    const fs::path record = p.disabled_dir() / (id + ".json");
    const std::string text = read_file(record);
    write_file(record, text + std::string((1u << 20) - text.size(), ' '));
    EXPECT_NE(find_item(enumerate_startup_items(), "Big", "当前用户启动文件夹"), nullptr) << "at the bound";
    write_file(record, text + std::string((1u << 20) - text.size() + 1, ' '));
    EXPECT_EQ(find_item(enumerate_startup_items(), "Big", "当前用户启动文件夹"), nullptr);
}

TEST_F(StartupItemsTest, NothingToListAndUnknownFolders) {
    EXPECT_THAT(enumerate_startup_items(), IsEmpty());
    // Without APPDATA and PROGRAMDATA there are no startup folders to read.
    write_file(p.user_startup() / "App.lnk", "shortcut");
    p.env.unset("APPDATA");
    p.env.unset("PROGRAMDATA");
    EXPECT_THAT(startup_folders(), IsEmpty());
    EXPECT_THAT(enumerate_startup_items(), IsEmpty());
}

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

TEST(StartupJson, FormatsOfTheRecords) {
    const StartupOperation approved{StartupOperationApproved{
        {RegistryRoot::Hklm64, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
         "Tool"},
        false}};
    const std::string text =
        R"({"Approved":{"approval":{"root":"Hklm64","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run","value_name":"Tool"},"enabled":false}})";
    EXPECT_EQ(serialize_startup_operation(approved).json, text);
    EXPECT_EQ(parse_startup_operation(text).operation, approved);

    // An absent approval is null, and null reads back as absent.
    auto folder = parse_startup_operation(
        R"({"FolderBackup":{"enabled":true,"approval":null,"metadata_path":"/d/x.json","backup_path":"/d/x-a.lnk","path":"/s/a.lnk","source":"s","name":"a","id":"x","extra":[]}})");
    ASSERT_TRUE(folder.operation) << folder.error;
    const auto& f = std::get<StartupOperationFolderBackup>(*folder.operation);
    EXPECT_EQ(f.approval, std::nullopt);
    EXPECT_EQ(f.path, "/s/a.lnk");
    EXPECT_TRUE(f.enabled);
    EXPECT_THAT(serialize_startup_operation(*folder.operation).json.value_or(""),
                ::testing::HasSubstr("\"approval\":null"));

    // The record beside a moved file; a record lacking a key is no record.
    const StartupFolderBackup record{"x", "应用", "公共启动文件夹", "/s/a.lnk", "/d/x-a.lnk"};
    EXPECT_EQ(
        serialize_startup_folder_backup(record).json,
        "{\n  \"id\": \"x\",\n  \"name\": \"应用\",\n  \"source\": \"公共启动文件夹\",\n  \"original_path\": "
        "\"/s/a.lnk\",\n  \"backup_path\": \"/d/x-a.lnk\"\n}");
    EXPECT_EQ(parse_startup_folder_backup(*serialize_startup_folder_backup(record).json), record);
    EXPECT_EQ(parse_startup_folder_backup(R"({"id":"x","name":"a","source":"s","original_path":"/s/a"})"),
              std::nullopt);
    EXPECT_EQ(parse_startup_folder_backup(
                  R"({"id":1,"name":"a","source":"s","original_path":"/s/a","backup_path":"b"})"),
              std::nullopt);
    EXPECT_FALSE(serialize_startup_folder_backup({"x", "a", "s", "/s/\xFF", "/d/b"}).json);

    // The helper's answer.
    auto answer = parse_elevated_startup_result(R"({"message":"启动项状态已更新","success":true,"more":1})");
    ASSERT_TRUE(answer.result) << answer.error;
    EXPECT_TRUE(answer.result->success);
    EXPECT_EQ(answer.result->message, "启动项状态已更新");
    EXPECT_THAT(parse_elevated_startup_result(R"({"success":"yes","message":""})").error,
                StartsWith("invalid type"));
    EXPECT_THAT(parse_elevated_startup_result(R"({"success":true})").error, StartsWith("missing field"));
}

// ---- The page's handlers

class StartupPageTest : public test::BackendTest {
protected:
    void SetUp() override {
        set_shell_for_testing(&shell);
#ifdef _WIN32
        // Windows starts Explorer itself where this machine's shell opens.
        register_program_standin("explorer", [this](const std::vector<std::string>& args) {
            shell.calls.push_back({"open", args.size() == 1 ? args.front() : "unexpected arguments"});
            return ProcessResult{};
        });
#endif
        h.install_handlers();
    }
    void TearDown() override {
        set_shell_for_testing(nullptr);
        unregister_program_standin("explorer");
    }
    void load() {
        h.clean().fire_load_startup_items();
        h.settle();
    }
    std::string last_log() {
        return h.state()->log.front().level + " " + h.state()->log.front().message;
    }

    test::StartupProfile p;
    test::RecordingShell shell;
};

TEST_F(StartupPageTest, LoadSwitchAndReload) {
    load();
    EXPECT_EQ(h.state()->status_text, "未发现启动项");
    EXPECT_TRUE(h.state()->startup_loaded);

    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "Tool", "tool.exe");
    write_file(p.user_startup() / "App.lnk", "shortcut");
    h.clean().fire_load_startup_items();
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在加载启动项...");
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::StartupItems);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已加载 2 个启动项");
    EXPECT_EQ(last_log(), "INFO 已加载 2 个启动项");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    ASSERT_EQ(h.clean().get_startup_rows().size(), 2u);

    // Row 1 is the Run value (names sort App, Tool).
    h.clean().fire_set_startup_item_enabled(1, false);
    EXPECT_EQ(h.shell().get_busy_text(), "正在更新启动项...");
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已禁用启动项：Tool");
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedRunSubkey, "Tool"), kDisabledBytes);
    EXPECT_EQ(h.clean().get_startup_rows()[1].state_text, "已禁用");

    h.clean().fire_set_startup_item_enabled(1, false);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "Tool 状态未变化");
    EXPECT_EQ(h.clean().get_startup_rows().size(), 2u);
    h.clean().fire_set_startup_item_enabled(7, true);  // no such row
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_EQ(h.threads_started(), 4u);
}

TEST_F(StartupPageTest, FailedSwitchKeepsTheList) {
    p.set_text(RegistryRoot::Hklm64, kRunSubkey, "Tool", "tool.exe");
    load();
    ElevatedStartupOptions options;
    options.executable = [] { return std::variant<std::string, OsError>(OsError{oserr::kFileNotFound}); };
    set_elevated_startup_options_for_testing(options);
    h.clean().fire_set_startup_item_enabled(0, false);
    h.settle();
    set_elevated_startup_options_for_testing(std::nullopt);
    EXPECT_EQ(h.state()->status_text, "启动项更新失败");
    EXPECT_EQ(last_log(), "ERROR 启动项更新失败：获取程序路径失败：" + os_error_text(oserr::kFileNotFound));
    ASSERT_EQ(h.state()->startup_items.size(), 1u);
    EXPECT_TRUE(h.state()->startup_items[0].enabled);
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(StartupPageTest, OpenLocation) {
    // A drive of its own: on Windows the test's own folders lie on C:.
    p.env.map_drive('Q', p.dir / "q");
    write_file(p.dir / "q" / "Tools" / "tool.exe", "");
    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "A Tool", "\"Q:\\Tools\\tool.exe\" /q");
    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "B Gone", "Q:\\Gone\\gone.exe");
    StartupFolderBackup r{"00000000000000dd", "C File", "当前用户启动文件夹",
                          (p.user_startup() / "c.lnk").string(),
                          (p.disabled_dir() / "00000000000000dd-c.lnk").string()};
    write_file(p.disabled_dir() / "00000000000000dd.json", *serialize_startup_folder_backup(r).json);
    write_file(p.disabled_dir() / "00000000000000dd-c.lnk", "");
    load();
    ASSERT_EQ(h.state()->startup_items.size(), 3u);

    h.clean().fire_open_startup_location(0);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已打开启动项位置：A Tool");
    EXPECT_EQ(last_log(), "INFO 已打开启动项位置：A Tool");
    h.clean().fire_open_startup_location(1);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "打开启动项位置失败");
    EXPECT_EQ(last_log(), "ERROR 打开启动项位置失败：未找到可打开的位置");
    // A disabled file in the file store: its folder there.
    h.clean().fire_open_startup_location(2);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已打开启动项位置：C File");
    h.clean().fire_open_startup_location(3);
    h.settle();
    EXPECT_THAT(shell.opened(),
                ElementsAre("open " + (p.dir / "q" / "Tools").string(), "open " + p.disabled_dir().string()));
}

}  // namespace
}  // namespace brenvo
