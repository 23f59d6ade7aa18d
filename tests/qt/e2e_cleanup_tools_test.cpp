// The junk, registry and large-file tools end to end: the real program on a
// throw-away profile, driven through its tool pages as a person would, with
// the results checked where they land (the quarantine, the registry store,
// the registry backups).
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/registry.h"
#include "qml_support.h"
#include "system/software_inventory.h"

namespace brenvo::test {
namespace {

namespace fsys = std::filesystem;

void put(const fsys::path& file, std::size_t bytes) {
    fsys::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Every regular file below `dir`, as path text.
std::set<std::string> files_below(const fsys::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fsys::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.insert(e.path().string());
    return out;
}

class CleanupToolsEndToEnd : public ::testing::Test {
protected:
    // Starts the program and opens the clean page, where the tool pages show.
    void start() {
        ASSERT_TRUE(app.start());
        // The analysis that runs by itself shortly after start-up replaces the
        // junk list and its ticks; a scan of the test's own comes after it.
        ASSERT_TRUE(app.wait_until([&] { return app.port().get_overview_junk_location_text() != "--"; }))
            << "the start-up analysis never finished";
        app.port().fire_switch_page(2);
        app.settle();
    }
    // The n-th row of the open tool page's list.
    QQuickItem* row(int i) { return list_row(app.item(QStringLiteral("result_rows")), i); }
    bool click_in_row(int i, const char* name) {
        QQuickItem* r = row(i);
        return r && app.click(find_item(r, QString::fromLatin1(name)));
    }
    bool scan_done() {
        return app.wait_until([&] { return !app.port().get_scan_running(); });
    }
    // A sparse file of 150 MiB, then the program started and its large-file
    // scan run: the file is the list's one row.
    void scan_one_large_file(const fsys::path& file) {
        fsys::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).close();
        fsys::resize_file(file, 150ull * 1024 * 1024);
        start();
        app.port().fire_scan_large_files();
        ASSERT_TRUE(scan_done());
        app.settle();
        ASSERT_EQ(app.port().get_large_file_rows().size(), 1u);
    }
    bool clean_done() {
        return app.wait_until([&] { return !app.port().get_clean_running(); });
    }
    std::vector<nlohmann::json> manifest() {
        std::vector<nlohmann::json> out;
        for (const auto& line : app.manifest_lines()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // The window as it is, light and dark, in $BRENVO_SHOTS_DIR (when set)
    // for people to look at.
    void shoot_both_themes(const QString& name) {
        const QByteArray dir = qgetenv("BRENVO_SHOTS_DIR");
        if (dir.isEmpty()) return;
        for (bool dark : {false, true}) {
            app.port().set_dark_mode(dark);
            app.settle();
            app.grab().save(QString::fromLocal8Bit(dir) + "/" + name + (dark ? "-dark" : "-light") + ".png");
        }
        app.port().set_dark_mode(false);
        app.settle();
    }

    EndToEndApp app;
};

TEST_F(CleanupToolsEndToEnd, JunkCleanQuarantinesExactlyTheTickedLocations) {
    const fsys::path inet_cache = app.local_appdata() / "Microsoft" / "Windows" / "INetCache";
    const fsys::path windows_temp = app.windows() / "Temp";
    put(app.temp() / "setup.tmp", 3000);
    put(app.temp() / "sub" / "left.tmp", 500);
    put(inet_cache / "page.dat", 2000);
    put(windows_temp / "update.log", 1000);
    start();

    app.port().fire_scan_junk();
    ASSERT_TRUE(scan_done());
    app.settle();
    ASSERT_NE(app.item(QStringLiteral("junk_clean_page")), nullptr);
    // The largest location first: the user's temp folder, the browser cache, the system's temp folder.
    const auto& rows = app.port().get_junk_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, "系统缓存");
    ASSERT_NE(row(2), nullptr);

    ASSERT_TRUE(app.click(QStringLiteral("select_all_box")));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_junk_all_selected(); }));
    app.settle();
    ASSERT_TRUE(click_in_row(1, "check"));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_junk_selected_count() == 2; }));
    app.settle();
    EXPECT_FALSE(app.port().get_junk_rows()[1].selected);
    EXPECT_FALSE(app.item(QStringLiteral("select_all_box"))->property("checked").toBool());

    // What the ticked locations hold when the clean starts, whatever the
    // program itself left there meanwhile.
    std::set<std::string> expected = files_below(app.temp());
    for (const auto& f : files_below(windows_temp)) expected.insert(f);
    ASSERT_TRUE(expected.count((app.temp() / "sub" / "left.tmp").string()));
    ASSERT_TRUE(expected.count((windows_temp / "update.log").string()));

    QQuickItem* action = app.item(QStringLiteral("action_button"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->property("text").toString(), QStringLiteral("批量清理"));
    ASSERT_TRUE(app.click(action));
    ASSERT_TRUE(clean_done());

    std::set<std::string> quarantined;
    for (const auto& line : manifest()) {
        const std::string original = line.at("original_path").get<std::string>();
        const fsys::path moved = line.at("quarantine_path").get<std::string>();
        quarantined.insert(original);
        EXPECT_EQ(line.at("kind"), "junk-clean") << original;
        EXPECT_TRUE(fsys::is_regular_file(moved)) << original;
        EXPECT_EQ(line.at("bytes").get<std::uint64_t>(), fsys::file_size(moved)) << original;
        EXPECT_FALSE(fsys::exists(original)) << original;
    }
    EXPECT_EQ(quarantined, expected);
    EXPECT_TRUE(fsys::exists(inet_cache / "page.dat")) << "the unticked location stays";
    // The cleaned locations leave the list; the unticked one stays, unticked.
    app.settle();
    ASSERT_EQ(app.port().get_junk_rows().size(), 1u);
    EXPECT_EQ(app.port().get_junk_rows()[0].name, "系统缓存");
    EXPECT_EQ(app.port().get_junk_selected_count(), 0);
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(CleanupToolsEndToEnd, RegistryCleanDeletesTheInvalidEntryAfterItsBackup) {
    const std::string uninstall(kUninstallKeyPath);
    auto entry = [&](const std::string& key, const char* name, const char* location) {
        auto k = create_registry_key(app.registry(), RegistryRoot::Hkcu, uninstall + "\\" + key);
        ASSERT_EQ(k.error, 0);
        ASSERT_EQ(k.value.set_string("DisplayName", name), 0);
        ASSERT_EQ(k.value.set_string("InstallLocation", location), 0);
        ASSERT_EQ(k.value.set_string("UninstallString", std::string(location) + "\\uninst.exe"), 0);
    };
    entry("GhostApp", "Ghost App", "C:\\Program Files\\Ghost App");
    fsys::create_directories(app.local("C:\\Program Files\\Real App"));
    entry("RealApp", "Real App", "C:\\Program Files\\Real App");
    start();

    app.port().fire_scan_registry();
    ASSERT_TRUE(scan_done());
    app.settle();
    ASSERT_NE(app.item(QStringLiteral("registry_clean_page")), nullptr);
    const auto& rows = app.port().get_registry_rows();
    ASSERT_EQ(rows.size(), 1u) << "only the entry whose program is gone";
    EXPECT_EQ(rows[0].name, "Ghost App");
    EXPECT_EQ(rows[0].location, "HKCU\\" + uninstall + "\\GhostApp");

    ASSERT_TRUE(click_in_row(0, "check"));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_registry_selected_count() == 1; }));
    app.settle();
    ASSERT_TRUE(app.click(QStringLiteral("action_button")));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_clean_task_text() == "注册表清理完成"; }));
    ASSERT_TRUE(clean_done());

    EXPECT_NE(app.registry().check_key(RegistryRoot::Hkcu, uninstall + "\\GhostApp", RegistryAccess::Read),
              0);
    EXPECT_EQ(app.registry().check_key(RegistryRoot::Hkcu, uninstall + "\\RealApp", RegistryAccess::Read), 0);
    // The backup: one non-empty export of that key.
    std::vector<fsys::path> backups;
    for (const auto& f : files_below(app.data_root() / "registry-backups")) backups.push_back(f);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups[0].filename().string().find("GhostApp"), std::string::npos) << backups[0];
    std::ifstream in(backups[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An export is UTF-16 text, as the Windows tool writes it.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
    EXPECT_TRUE(text.contains(QStringLiteral("Uninstall\\GhostApp]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"DisplayName\"=\"Ghost App\""))) << text.toStdString();
    app.settle();
    EXPECT_TRUE(app.port().get_registry_rows().empty());
}

TEST_F(CleanupToolsEndToEnd, LargeFileDeletionConfirmedMovesTheFileIntoTheQuarantine) {
    const fsys::path videos = app.user_folder(KnownFolder::Videos);
    const fsys::path big = videos / "holiday.mkv";
    const std::uintmax_t size = 150ull * 1024 * 1024;
    fsys::create_directories(videos);
    std::ofstream(big, std::ios::binary).close();
    fsys::resize_file(big, size);  // sparse: the size without the disk space
    put(videos / "clip.mkv", 4096);
    start();

    app.port().fire_scan_large_files();
    ASSERT_TRUE(scan_done());
    app.settle();
    ASSERT_NE(app.item(QStringLiteral("large_file_page")), nullptr);
    const auto& rows = app.port().get_large_file_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "holiday.mkv");

    // "删除" asks first; nothing is moved until the confirmation answers.
    ASSERT_TRUE(click_in_row(0, "remove_button"));
    app.settle();
    ASSERT_TRUE(app.port().get_delete_confirm_open());
    EXPECT_FALSE(app.port().get_delete_confirm_batch());
    EXPECT_EQ(app.port().get_delete_confirm_row(), 0);
    EXPECT_EQ(app.port().get_delete_confirm_title(), "holiday.mkv");
    EXPECT_TRUE(fsys::exists(big));
    EXPECT_TRUE(app.manifest_lines().empty());

    // The confirmation's "确认删除", as the dialog answers it.
    app.port().set_delete_confirm_open(false);
    app.port().fire_delete_large_file(app.port().get_delete_confirm_row());
    ASSERT_TRUE(app.wait_until([&] { return !fsys::exists(big) && !app.port().get_clean_running(); }));

    const auto lines = manifest();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("original_path"), big.string());
    EXPECT_EQ(lines[0].at("kind"), "user-file-delete");
    EXPECT_EQ(lines[0].at("bytes").get<std::uintmax_t>(), size);
    const fsys::path moved = lines[0].at("quarantine_path").get<std::string>();
    EXPECT_EQ(fsys::file_size(moved), size);
    EXPECT_TRUE(fsys::exists(videos / "clip.mkv"));
    app.settle();
    EXPECT_TRUE(app.port().get_large_file_rows().empty());
}

// A name with a right-to-left override reads "rtlexe.bin" where the override
// is drawn: the list and the confirmation show the override instead, so the
// name and the path read as what will be moved.
TEST_F(CleanupToolsEndToEnd, TheDeleteConfirmationShowsAnOverrideInANameAsItIs) {
    const fsys::path videos = app.user_folder(KnownFolder::Videos);
    const fsys::path big = videos / "rtl\u202Enib.exe";
    ASSERT_NO_FATAL_FAILURE(scan_one_large_file(big));
    shoot_both_themes("large_file_override");
    ASSERT_TRUE(click_in_row(0, "remove_button"));
    app.settle();
    ASSERT_TRUE(app.port().get_delete_confirm_open());
    const std::string shown_path = (videos / "rtl<U+202E>nib.exe").string();
    EXPECT_EQ(app.port().get_delete_confirm_title(), "rtl<U+202E>nib.exe");
    EXPECT_EQ(app.port().get_delete_confirm_detail(), shown_path);
    for (const auto& [name, text] : {std::pair{"delete_confirm_name", std::string("rtl<U+202E>nib.exe")},
                                     std::pair{"delete_confirm_path", shown_path}}) {
        QQuickItem* line = app.item(QString::fromLatin1(name));
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(line->property("text").toString().toStdString(), text) << name;
    }
    shoot_both_themes("delete_confirm_override");
    // Cancelled: nothing moves.
    app.port().set_delete_confirm_open(false);
    app.settle();
    EXPECT_TRUE(fsys::exists(big));
}

// The whole text of a cut line under the pointer: its tip is asked for once
// the pointer rests on the line, and opened it holds the line's whole text.
// Left open for the picture; closed by the caller.
void expect_whole_text_under_pointer(EndToEndApp& app, QQuickItem* line) {
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->property("truncated").toBool()) << line->objectName().toStdString();
    QQuickItem* tip = find_item(line, QStringLiteral("full_text_tip_host"));
    ASSERT_NE(tip, nullptr) << line->objectName().toStdString() << " has no tip";
    QTest::mouseMove(app.window(), line->mapToScene(QPointF(20, line->height() / 2)).toPoint());
    EXPECT_TRUE(app.wait_until([&] { return tip->property("shown").toBool(); }));
    QObject* popup = tip->findChild<QObject*>(QStringLiteral("full_text_tip"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->property("text").toString(), line->property("text").toString());
    QMetaObject::invokeMethod(popup, "open");
    EXPECT_TRUE(app.wait_until([&] { return popup->property("opened").toBool(); }));
}

void close_tips(EndToEndApp& app) {
    QTest::mouseMove(app.window(), QPoint(-20, -20));
    app.settle();
}

// A name padded with blanks up to the row's cut read "invoice.pdf …": the
// blanks are counted instead, so the extension shows in the list and in the
// confirmation at the smallest window and a large one; a cut path shows
// whole under the pointer in both.
TEST_F(CleanupToolsEndToEnd, ANamePaddedWithBlanksShowsItsExtensionAndACutPathShowsWholeOnHover) {
    const fsys::path folder = app.user_folder(KnownFolder::Videos) /
                              "二零二五年第三季度供应商往来发票与合同扫描件归档" /
                              "财务部门内部审核专用请勿随意移动或重命名此文件夹中的任何文件" / "待处理";
    const fsys::path big = folder / ("invoice.pdf" + std::string(120, ' ') + ".exe");
    ASSERT_NO_FATAL_FAILURE(scan_one_large_file(big));
    const QString shown_name = QStringLiteral("invoice.pdf<U+0020×120>.exe");

    for (const auto& [width, height] : {std::pair{900, 660}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(width);
        app.window()->resize(width, height);
        app.settle();
        QQuickItem* name = find_item(row(0), QStringLiteral("name_text"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->property("text").toString(), shown_name);
        EXPECT_FALSE(name->property("truncated").toBool()) << "the extension is cut off";
        expect_whole_text_under_pointer(app, find_item(row(0), QStringLiteral("path_text")));
        shoot_both_themes(QStringLiteral("large-file-long-name-%1x%2").arg(width).arg(height));
        close_tips(app);

        ASSERT_TRUE(click_in_row(0, "remove_button"));
        app.settle();
        ASSERT_TRUE(app.port().get_delete_confirm_open());
        QQuickItem* confirm_name = app.item(QStringLiteral("delete_confirm_name"));
        ASSERT_NE(confirm_name, nullptr);
        EXPECT_EQ(confirm_name->property("text").toString(), shown_name);
        EXPECT_FALSE(confirm_name->property("truncated").toBool()) << "the extension is cut off";
        expect_whole_text_under_pointer(app, app.item(QStringLiteral("delete_confirm_path")));
        shoot_both_themes(QStringLiteral("delete-confirm-long-name-%1x%2").arg(width).arg(height));
        close_tips(app);
        app.port().set_delete_confirm_open(false);
        app.settle();
    }
    EXPECT_TRUE(fsys::exists(big));
}

}  // namespace
}  // namespace brenvo::test
