#include "backend/startup/startup_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backend/startup/startup_operation.h"
#include "fakes/startup_profile.h"
#include "support.h"
#include "unit/startup/startup_items_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::registry_location;
using test::StartupItemsTest;
using test::write_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const StartupItem* find_item(const std::vector<StartupItem>& items, std::string_view name,
                             std::string_view source) {
    for (const auto& i : items)
        if (i.name == name && i.source == source) return &i;
    return nullptr;
}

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

}  // namespace
}  // namespace brenvo
