// The software and startup pages end to end: the real program on a
// throw-away profile whose registry lists two programs (one with an .ico
// picture and the fixture uninstaller) and a Run value. The list shows the
// picture, a search narrows it, "卸载" runs the uninstaller and the residue
// dialog cleans what it left into the quarantine; the Run value is switched
// off and on through its StartupApproved state.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/startup/startup_items.h"
#include "e2e_support.h"
#include "fakes/ico_file.h"
#include "platform/registry.h"
#include "qml_support.h"
#include "support.h"
#include "system/software_inventory.h"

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

}  // namespace
}  // namespace brenvo::test
