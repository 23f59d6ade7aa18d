// The software and startup pages end to end: the real program on a
// throw-away profile whose registry lists two programs (one with an .ico
// picture and the fixture uninstaller) and a Run value. The list shows the
// picture, a search narrows it, "卸载" runs the uninstaller and the residue
// dialog cleans what it left into the quarantine; the Run value is switched
// off and on through its StartupApproved state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "backend/startup/startup_switch.h"
#include "e2e_support.h"
#include "fakes/ico_file.h"
#include "fakes/sample_profile.h"
#include "fakes/startup_profile.h"
#include "platform/registry.h"
#include "qml_support.h"
#include "support.h"
#include "system/software_inventory.h"
#include "test_paths.h"

namespace brenvo::test {
namespace {

void put_entry(RegistryStore& store, const std::string& key,
               const std::vector<std::pair<std::string, std::string>>& values) {
    auto k = create_registry_key(store, RegistryRoot::Hkcu, std::string(kUninstallKeyPath) + "\\" + key);
    ASSERT_EQ(k.error, 0);
    for (const auto& [name, text] : values) ASSERT_EQ(k.value.set_string(name, text), 0) << name;
}

// The row of the list showing `name`, or nullptr.
QQuickItem* row_named(EndToEndApp& app, const std::string& name) {
    for (int i = 0; i < 10; ++i) {
        QQuickItem* row = app.item(QStringLiteral("software_row_%1").arg(i));
        if (!row) break;
        QQuickItem* line = child_item(child_item(row, "name_column"), "line_1");
        if (line && line->property("text").toString() == QString::fromStdString(name)) return row;
    }
    return nullptr;
}

TEST(SoftwareEndToEnd, ListSearchUninstallAndResidueClean) {
    EndToEndApp app;
    const std::filesystem::path install = app.local("C:\\Program Files\\Contoso App");
    std::filesystem::create_directories(install);
    write_file(install / "app.exe", "MZ");
    write_file(install / "app.ico", make_ico({solid_ico_picture(32, 0x20, 0x30, 0xd0, 0xff)}));
    std::filesystem::copy_file(test_tool("fake_uninstaller"), install / "unins000.exe");
    const std::filesystem::path leftover = app.roaming() / "Contoso App";
    write_file(leftover / "settings.ini", "volume=3");
    const std::filesystem::path done = app.root() / "uninstalled";
    put_entry(app.registry(), "Contoso",
              {{"DisplayName", "Contoso App"},
               {"DisplayVersion", "2.1"},
               {"Publisher", "Contoso"},
               {"DisplayIcon", "C:\\Program Files\\Contoso App\\app.ico"},
               {"InstallLocation", "C:\\Program Files\\Contoso App"},
               {"UninstallString",
                "\"C:\\Program Files\\Contoso App\\unins000.exe\" /SILENT --key HKCU Contoso "
                "--remove \"" +
                    install.string() + "\" --done \"" + done.string() + "\""}});
    put_entry(app.registry(), "Fabrikam",
              {{"DisplayName", "Fabrikam Tools"}, {"UninstallString", "C:\\Fabrikam\\uninstall.exe"}});

    ASSERT_TRUE(app.start());
    app.window()->resize(1100, 760);
    app.port().fire_switch_page(3);
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_software_rows().size() == 2; }));
    app.settle();

    // The .ico became the row's picture; the other program has its glyph tile.
    QQuickItem* contoso = row_named(app, "Contoso App");
    QQuickItem* fabrikam = row_named(app, "Fabrikam Tools");
    ASSERT_TRUE(contoso && fabrikam);
    ASSERT_TRUE(child_item(contoso, "icon_frame")->isVisible());
    EXPECT_FALSE(child_item(contoso, "fallback_tile")->isVisible());
    EXPECT_TRUE(child_item(fabrikam, "fallback_tile")->isVisible());
    QQuickItem* picture = child_item(contoso, "icon_picture");
    const QPointF mid = picture->mapToScene({picture->width() / 2, picture->height() / 2});
    EXPECT_EQ(app.grab().pixelColor(mid.toPoint()).name(), QStringLiteral("#d03020")) << "the .ico's colour";

    // Typing narrows the list.
    ASSERT_TRUE(app.click(QStringLiteral("software_search")));
    for (char c : std::string("Contoso")) QTest::keyClick(app.window(), c);
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_software_rows().size() == 1; }));
    app.settle();
    EXPECT_EQ(app.port().get_software_rows()[0].name, "Contoso App");
    EXPECT_EQ(app.port().get_software_search_text(), "Contoso");

    // "卸载": the fixture uninstaller runs; what it left is offered.
    contoso = row_named(app, "Contoso App");
    ASSERT_NE(contoso, nullptr);
    ASSERT_TRUE(app.click(child_item(contoso, "uninstall_button")));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_residue_dialog_open(); }, 30000))
        << app.port().get_busy_text();
    app.settle();
    EXPECT_TRUE(std::filesystem::exists(done));
    EXPECT_FALSE(std::filesystem::exists(install));
    QQuickItem* subtitle = app.item(QStringLiteral("residue_subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("Contoso App 已卸载完成"));
    EXPECT_EQ(
        child_item(app.item(QStringLiteral("residue_count_chip")), "chip_text")->property("text").toString(),
        QStringLiteral("1 项"));

    ASSERT_TRUE(app.click(QStringLiteral("residue_clean")));
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_residue_dialog_open(); }))
        << app.port().get_busy_text();
    app.settle();
    EXPECT_EQ(app.item(QStringLiteral("residue_panel")), nullptr);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    // The folder is in the quarantine, with its manifest line.
    bool kept = false;
    std::string manifest;
    for (const auto& e : std::filesystem::recursive_directory_iterator(app.quarantine_dir())) {
        if (e.path().filename() == "settings.ini") kept = read_file(e.path()) == "volume=3";
        if (e.path().filename() == "manifest.jsonl") manifest += read_file(e.path());
    }
    EXPECT_TRUE(kept);
    EXPECT_NE(manifest.find("uninstall-residual"), std::string::npos) << manifest;
}

TEST(StartupEndToEnd, RunValueSwitchedOffAndOnThroughItsState) {
    EndToEndApp app;
    const std::string command = "\"C:\\Program Files\\Contoso\\tray.exe\" /min";
    {
        auto run = create_registry_key(app.registry(), RegistryRoot::Hkcu, kRunSubkey);
        ASSERT_EQ(run.error, 0);
        ASSERT_EQ(run.value.set_string("Contoso Tray", command), 0);
    }
    auto state = [&]() -> std::vector<std::uint8_t> {
        auto v = app.registry().query_value(RegistryRoot::Hkcu, kApprovedRunSubkey, "Contoso Tray");
        return v.error == 0 ? v.value.data : std::vector<std::uint8_t>{};
    };
    ASSERT_TRUE(app.start());
    app.window()->resize(1100, 760);
    app.port().fire_switch_page(2);
    app.port().fire_load_startup_items();
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_startup_rows().size() == 1; }));
    app.settle();
    QQuickItem* row = app.item(QStringLiteral("startup_row_0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(child_item(row, "startup_name")->property("text").toString(), QStringLiteral("Contoso Tray"));
    EXPECT_EQ(child_item(row, "startup_command")->property("text").toString(),
              QString::fromStdString(command));
    EXPECT_EQ(child_item(row, "startup_toggle")->property("text").toString(), QStringLiteral("禁用"));

    ASSERT_TRUE(app.click(child_item(row, "startup_toggle")));
    ASSERT_TRUE(app.wait_until([&] {
        const auto& rows = app.port().get_startup_rows();
        return rows.size() == 1 && !rows[0].enabled;
    })) << app.port().get_busy_text();
    app.settle();
    std::vector<std::uint8_t> off = state();
    ASSERT_EQ(off.size(), 12u);
    EXPECT_EQ(off[0], 0x03);
    row = app.item(QStringLiteral("startup_row_0"));
    EXPECT_EQ(child_item(row, "startup_toggle")->property("text").toString(), QStringLiteral("启用"));
    EXPECT_EQ(child_item(row, "startup_state_tag")->property("text").toString(), QStringLiteral("已禁用"));

    ASSERT_TRUE(app.click(child_item(row, "startup_toggle")));
    ASSERT_TRUE(app.wait_until([&] {
        const auto& rows = app.port().get_startup_rows();
        return rows.size() == 1 && rows[0].enabled;
    })) << app.port().get_busy_text();
    app.settle();
    std::vector<std::uint8_t> on(12, 0);
    on[0] = 0x02;
    EXPECT_EQ(state(), on);
    auto run_value = app.registry().query_value(RegistryRoot::Hkcu, kRunSubkey, "Contoso Tray");
    ASSERT_EQ(run_value.error, 0) << "the Run value itself stays where it was";
    EXPECT_EQ(run_value.value.data, reg_sz_data(command));
    EXPECT_EQ(
        child_item(app.item(QStringLiteral("startup_row_0")), "startup_toggle")->property("text").toString(),
        QStringLiteral("禁用"));
}

// The row showing `name` from `source`, or -1.
int startup_row(EndToEndApp& app, const std::string& name, const std::string& source) {
    const auto& rows = app.port().get_startup_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name && rows[i].source == source) return static_cast<int>(i);
    return -1;
}

// The startup page as it is, at the smallest window and a large one, light
// and dark, at the list's top and scrolled to its end, in $BRENVO_SHOTS_DIR
// (when set) for people to look at.
void shoot_startup_page(EndToEndApp& app, const QString& name) {
    const QString dir = QString::fromLocal8Bit(qgetenv("BRENVO_SHOTS_DIR"));
    if (dir.isEmpty()) return;
    QQuickItem* list = app.item(QStringLiteral("startup_row_0"));
    while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
    ASSERT_NE(list, nullptr);
    for (const QSize size : {QSize(900, 660), QSize(1280, 800)}) {
        app.window()->resize(size);
        for (const bool dark : {false, true}) {
            app.port().set_dark_mode(dark);
            for (const bool end : {false, true}) {
                app.settle();
                list->setProperty(
                    "contentY",
                    end ? std::max(0.0, list->property("contentHeight").toDouble() - list->height()) : 0.0);
                app.settle();
                EXPECT_TRUE(app.grab().save(QStringLiteral("%1/%2-%3x%4-%5%6.png")
                                                .arg(dir, name)
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(dark ? "dark" : "light", end ? "-end" : "")));
            }
        }
    }
    app.port().set_dark_mode(false);
    list->setProperty("contentY", 0.0);
    app.settle();
}

TEST(StartupEndToEnd, EveryKindOfEntrySwitchedOffAndOnInItsPlace) {
    if (!std::filesystem::exists(test_paths::executable)) GTEST_SKIP() << "the brenvo program is not built";
    EndToEndApp app;
    SampleProfile sample;
    ASSERT_EQ(fill_sample_profile(app.layout(), app.admin_registry(), test_tool("fake_uninstaller"), &sample),
              "");
    // The program itself is the elevated helper, as on Windows.
    ElevatedStartupOptions options;
    options.executable = [] {
        return std::variant<std::string, OsError>(std::string(test_paths::executable));
    };
    set_elevated_startup_options_for_testing(options);
    struct Reset {
        ~Reset() { set_elevated_startup_options_for_testing(std::nullopt); }
    } reset;

    const auto hkcu = RegistryRoot::Hkcu, hklm64 = RegistryRoot::Hklm64, hklm32 = RegistryRoot::Hklm32;
    RegistryStore& reg = app.registry();
    auto bytes = [&](RegistryRoot root, std::string_view subkey, std::string_view name) {
        auto v = reg.query_value(root, subkey, name);
        return v.error == 0 ? std::optional(v.value.data) : std::nullopt;
    };
    const std::filesystem::path user_startup =
        app.roaming() / "Microsoft/Windows/Start Menu/Programs/Startup";
    const std::filesystem::path common_startup =
        app.programdata() / "Microsoft/Windows/Start Menu/Programs/Startup";
    const std::filesystem::path user_store = app.local_appdata() / "brenvo" / "disabled-startup";
    const std::filesystem::path machine_store = app.programdata() / "Brenvo" / "disabled-startup";

    // Switched by the StartupApproved value: the entry itself stays.
    auto by_state = [&](RegistryRoot root, std::string_view approved, std::string name,
                        std::function<bool()> entry_there) {
        return [&, root, approved, name, entry_there](bool on) {
            const auto state = bytes(root, approved, name);
            ASSERT_TRUE(state);
            ASSERT_EQ(state->size(), 12u);
            EXPECT_EQ(state->at(0), on ? 0x02 : 0x03);
            EXPECT_TRUE(entry_there());
        };
    };
    auto value_there = [&](RegistryRoot root, std::string_view subkey, std::string name) {
        return [&, root, subkey, name] { return bytes(root, subkey, name).has_value(); };
    };
    auto file_there = [](std::filesystem::path file) {
        return [file] { return std::filesystem::exists(file); };
    };
    // Moved: into the store of its root while off, back in its key while on.
    auto by_move = [&](RegistryRoot root, std::string_view subkey, std::string name) {
        const std::string id = registry_entry_id(root, subkey, name);
        const std::string entry = std::string(kDisabledStoreSubkey) + "\\" + id;
        const RegistryRoot store = root == hkcu ? hkcu : hklm64, other = root == hkcu ? hklm64 : hkcu;
        const std::vector<std::uint8_t> data = *bytes(root, subkey, name);
        return [&, root, subkey, name, entry, store, other, data](bool on) {
            EXPECT_EQ(bytes(root, subkey, name), on ? std::optional(data) : std::nullopt);
            EXPECT_EQ(bytes(store, entry, "Value"), on ? std::nullopt : std::optional(data));
            if (!on) {
                EXPECT_EQ(bytes(store, entry, "Root"), reg_sz_data(std::string(registry_root_label(root))));
                EXPECT_EQ(bytes(store, entry, "Subkey"), reg_sz_data(subkey));
                EXPECT_EQ(bytes(store, entry, "Name"), reg_sz_data(name));
            }
            EXPECT_NE(reg.check_key(other, entry, RegistryAccess::Read), 0) << "not in the other store";
        };
    };
    const std::string notes = sample.run_value_name;
    const struct {
        std::string name, source, stored;  // stored: its source while off, when that differs
        std::function<void(bool on)> check;
    } kinds[] = {
        {notes, "当前用户注册表 · Run", "",
         by_state(hkcu, kApprovedRunSubkey, notes, value_there(hkcu, kRunSubkey, notes))},
        {"蓝鲸压缩托盘", "系统注册表 64 位 · Run", "",
         by_state(hklm64, kApprovedRunSubkey, "蓝鲸压缩托盘",
                  value_there(hklm64, kRunSubkey, "蓝鲸压缩托盘"))},
        {"星图看图更新", "系统注册表 32 位 · Run", "",
         by_state(hklm64, kApprovedRun32Subkey, "星图看图更新",
                  value_there(hklm32, kRunSubkey, "星图看图更新"))},
        {"清理临时安装", "当前用户注册表 · RunOnce", "当前用户注册表 · 已由本软件备份",
         by_move(hkcu, kRunOnceSubkey, "清理临时安装")},
        {"公司门户", "当前用户注册表 · 策略启动项", "当前用户注册表 · 已由本软件备份",
         by_move(hkcu, kPolicyRunSubkey, "公司门户")},
        {"驱动安装收尾", "系统注册表 64 位 · RunOnce", "系统注册表 64 位 · 已由本软件备份",
         by_move(hklm64, kRunOnceSubkey, "驱动安装收尾")},
        {"安全策略代理", "系统注册表 64 位 · 策略启动项", "系统注册表 64 位 · 已由本软件备份",
         by_move(hklm64, kPolicyRunSubkey, "安全策略代理")},
        {"星图看图首次设置", "系统注册表 32 位 · RunOnce", "系统注册表 32 位 · 已由本软件备份",
         by_move(hklm32, kRunOnceSubkey, "星图看图首次设置")},
        {"桌面便签", "当前用户启动文件夹", "",
         by_state(hkcu, kApprovedFolderSubkey, "桌面便签.lnk", file_there(user_startup / "桌面便签.lnk"))},
        {"蓝鲸压缩助手", "公共启动文件夹", "",
         by_state(hklm64, kApprovedFolderSubkey, "蓝鲸压缩助手.lnk",
                  file_there(common_startup / "蓝鲸压缩助手.lnk"))},
    };

    // One common file moved into the machine's store by the helper, as the
    // stores' own move out does it; the window restores it from there.
    const std::filesystem::path moved = common_startup / "蓝鲸压缩更新.lnk";
    write_file(moved, "update shortcut");
    const std::string moved_id = folder_entry_id(moved);
    const std::filesystem::path moved_backup = machine_store / (moved_id + "-蓝鲸压缩更新.lnk");
    const std::filesystem::path moved_record = machine_store / (moved_id + ".json");
    ASSERT_EQ(run_elevated_startup_operation(
                  StartupOperationFolderBackup{moved_id, "蓝鲸压缩更新", "公共启动文件夹", moved,
                                               moved_backup, moved_record, std::nullopt, false},
                  options),
              std::nullopt);
    ASSERT_EQ(read_file(moved_backup), "update shortcut");
    ASSERT_TRUE(std::filesystem::exists(moved_record));
    ASSERT_FALSE(std::filesystem::exists(moved));

    ASSERT_TRUE(app.start());
    app.port().fire_switch_page(2);
    app.port().fire_load_startup_items();
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_startup_rows().size() == 14; }))
        << app.port().get_startup_rows().size();
    auto switch_row = [&](const std::string& name, const std::string& from, const std::string& to, bool on) {
        const int row = startup_row(app, name, from);
        if (row < 0) return testing::AssertionFailure() << "no row " << name << " | " << from;
        if (app.port().get_startup_rows()[static_cast<std::size_t>(row)].enabled == on)
            return testing::AssertionFailure() << name << " is already in that state";
        app.port().fire_set_startup_item_enabled(row, on);
        if (!app.wait_until([&] {
                const int now = startup_row(app, name, to);
                return now >= 0 &&
                       app.port().get_startup_rows()[static_cast<std::size_t>(now)].enabled == on &&
                       !app.port().get_busy();
            }))
            return testing::AssertionFailure() << name << ": " << app.port().get_busy_text();
        return testing::AssertionSuccess();
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string off_source = k.stored.empty() ? k.source : k.stored;
        ASSERT_TRUE(switch_row(k.name, k.source, off_source, false));
        k.check(false);
        if (k.name == "驱动安装收尾") shoot_startup_page(app, QStringLiteral("startup-machine-store"));
        ASSERT_TRUE(switch_row(k.name, off_source, k.source, true));
        k.check(true);
    }

    // The machine store's file goes back into the common folder.
    ASSERT_TRUE(switch_row("蓝鲸压缩更新", "公共启动文件夹", "公共启动文件夹", true));
    EXPECT_EQ(read_file(moved), "update shortcut");
    EXPECT_THAT(file_names(machine_store), testing::IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(user_store) && !file_names(user_store).empty());
    EXPECT_THAT(file_names(app.data_root() / "startup-requests"), testing::IsEmpty());
}

}  // namespace
}  // namespace brenvo::test
