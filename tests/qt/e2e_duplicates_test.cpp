// The duplicate finder end to end: the real program on a throw-away profile,
// driven through its window. The scope is set with the folder picker, the
// scan runs on the real engine, the results are paged, a copy on the second
// page is ticked and deleted; the copy goes into the quarantine and
// everything else stays where it was. A hard-linked pair is one file, never
// a duplicate. The two views are grabbed in both themes for people to look
// at ($BRENVO_SHOTS_DIR, when set).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clean_records.h"
#include "e2e_support.h"
#include "platform/folder_picker.h"
#include "qml_support.h"
#include "support.h"

namespace brenvo::test {
namespace {

namespace fs = std::filesystem;

// A folder dialog that stays open until the test closes it.
class HeldFolderPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string&) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++opened_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return answer_.has_value(); });
        FolderPickOutcome out = *answer_;
        answer_.reset();
        return out;
    }
    int opened() {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }
    void answer(FolderPickOutcome outcome) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(outcome);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int opened_ = 0;
    std::optional<FolderPickOutcome> answer_;
};

// Installs the picker for the test's duration; closes a dialog left open,
// so no worker of the program stays blocked when it shuts down.
class PickerInstalled {
public:
    explicit PickerInstalled(HeldFolderPicker& picker) : picker_(picker) {
        set_folder_picker_for_testing(&picker_);
    }
    ~PickerInstalled() {
        if (picker_.opened() > answered_) picker_.answer({FolderPickOutcome::Kind::Cancelled, {}});
        set_folder_picker_for_testing(nullptr);
    }
    void answered() { ++answered_; }

private:
    HeldFolderPicker& picker_;
    int answered_ = 0;
};

// Grabs the window as it is now when $BRENVO_SHOTS_DIR is set.
void shoot(EndToEndApp& app, const QString& name) {
    app.settle();
    const QImage image = app.grab();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QByteArray dir = qgetenv("BRENVO_SHOTS_DIR");
    if (dir.isEmpty()) return;
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(dir)));
    EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png")) << name.toStdString();
}

void shoot_both_themes(EndToEndApp& app, const QString& name) {
    for (bool dark : {false, true}) {
        app.port().set_dark_mode(dark);
        shoot(app, name + (dark ? "-dark" : "-light"));
    }
    app.port().set_dark_mode(false);
}

// The clean page, reached through the navigation, then the duplicate finder
// (the clean page's card fires this callback).
void open_duplicate_finder(EndToEndApp& app) {
    ASSERT_TRUE(app.click(QStringLiteral("nav_row_2")));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_current_page() == 2; }));
    app.port().fire_open_duplicate_finder();
    app.settle();
}

TEST(EndToEndDuplicates, ScanPageTickAndDeleteOneCopyIntoTheQuarantine) {
    HeldFolderPicker picker;
    EndToEndApp app;

    // Three groups: two empty files, two small texts, thirty copies of a
    // block (34 entries: two pages). The hard-linked pair is one file with
    // two names; the unique file has no twin.
    const fs::path data = app.profile() / "Data";
    write_file(data / "empty" / "first.log", "");
    write_file(data / "empty" / "second.log", "");
    write_file(data / "notes" / "a" / "note.txt", "alpha content");
    write_file(data / "notes" / "b" / "note-copy.txt", "alpha content");
    const std::string block(4096, 'b');
    std::vector<fs::path> blocks;
    for (int i = 0; i < 30; ++i) {
        blocks.push_back(data / "blocks" /
                         ("block_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin"));
        write_file(blocks.back(), block);
    }
    write_file(data / "linked" / "original.dat", "hard-linked content");
    fs::create_hard_link(data / "linked" / "original.dat", data / "linked" / "second-name.dat");
    write_file(data / "unique.txt", "nothing like it");

    PickerInstalled installed(picker);
    WarningCollector warnings;
    ASSERT_TRUE(app.start());
    ui::MainWindow& w = app.port();

    ASSERT_NO_FATAL_FAILURE(open_duplicate_finder(app));
    ASSERT_NE(app.item("duplicate_scope_view"), nullptr);

    // Only the fixture folder: every default folder removed by its "移除".
    while (w.get_duplicate_scan_folders().size() > 0) {
        const std::size_t before = w.get_duplicate_scan_folders().size();
        QQuickItem* row = app.item(QStringLiteral("scope_folder_row_0"));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(app.click(find_item(row, QStringLiteral("remove_button"))));
        ASSERT_TRUE(app.wait_until([&] { return w.get_duplicate_scan_folders().size() == before - 1; }));
    }
    app.settle();
    ASSERT_NE(app.item("scope_empty_state"), nullptr);
    EXPECT_FALSE(app.item("start_button")->isEnabled());

    // "添加文件夹" opens the picker; while it is open nothing acts.
    ASSERT_TRUE(app.click(QStringLiteral("add_folder_button")));
    ASSERT_TRUE(app.wait_until([&] { return picker.opened() == 1 && w.get_folder_picker_busy(); }));
    app.settle();
    EXPECT_EQ(text_of(app.item("add_folder_button")), QString::fromUtf8("正在选择..."));
    for (const char* button : {"add_folder_button", "restore_button", "start_button"})
        EXPECT_FALSE(app.item(button)->isEnabled()) << button;
    shoot_both_themes(app, "duplicate-scope-picking");
    picker.answer({FolderPickOutcome::Kind::Chosen, data.string()});
    installed.answered();
    ASSERT_TRUE(app.wait_until([&] { return !w.get_folder_picker_busy(); }));
    app.settle();
    ASSERT_EQ(w.get_duplicate_scan_folders().size(), 1u);
    EXPECT_EQ(text_of(find_item(app.item("scope_folder_row_0"), "folder_path")),
              QString::fromStdString(data.string()));
    EXPECT_EQ(text_of(app.item("location_count_tag")), QString::fromUtf8("1 个位置"));
    EXPECT_EQ(text_of(app.item("add_folder_button")), QString::fromUtf8("添加文件夹"));
    shoot_both_themes(app, "duplicate-scope");

    // The same folder again: refused, and the view says so where its hint was.
    ASSERT_TRUE(app.click(QStringLiteral("add_folder_button")));
    ASSERT_TRUE(app.wait_until([&] { return picker.opened() == 2; }));
    picker.answer({FolderPickOutcome::Kind::Chosen, (data / "").string()});
    installed.answered();
    ASSERT_TRUE(app.wait_until([&] { return !w.get_folder_picker_busy(); }));
    app.settle();
    EXPECT_EQ(w.get_duplicate_scan_folders().size(), 1u);
    EXPECT_EQ(text_of(app.item("scope_hint")), QString::fromUtf8("该扫描位置已在列表中"));
    shoot_both_themes(app, "duplicate-scope-refused");

    // The scan: the results view takes over and shows the first page.
    ASSERT_TRUE(app.click(QStringLiteral("start_button")));
    ASSERT_TRUE(app.wait_until([&] { return !w.get_scan_running() && w.get_duplicate_scanned(); }));
    app.settle();
    EXPECT_EQ(app.item("duplicate_scope_view"), nullptr);
    ASSERT_NE(app.item("group_list"), nullptr);
    ASSERT_EQ(w.get_duplicate_entries().size(), 32u);
    EXPECT_TRUE(app.item("next_button")->isEnabled());
    EXPECT_FALSE(app.item("prev_button")->isEnabled());
    shoot_both_themes(app, "duplicate-results");

    // Every entry over both pages: three groups, the empty files among them,
    // neither name of the hard-linked pair, not the unique file.
    std::vector<ui::rows::DuplicateEntry> all = w.get_duplicate_entries();
    ASSERT_TRUE(app.click(QStringLiteral("next_button")));
    ASSERT_TRUE(app.wait_until([&] { return w.get_duplicate_entries().size() == 2; }));
    app.settle();
    EXPECT_TRUE(app.item("prev_button")->isEnabled());
    EXPECT_FALSE(app.item("next_button")->isEnabled());
    const std::vector<ui::rows::DuplicateEntry> second_page = w.get_duplicate_entries();
    all.insert(all.end(), second_page.begin(), second_page.end());
    std::set<std::string> groups;
    int kept = 0;
    for (const auto& e : all) {
        groups.insert(e.group);
        if (e.keep) ++kept;
        EXPECT_EQ(e.path.find("linked"), std::string::npos) << e.path << " is the hard-linked pair";
        EXPECT_EQ(e.path.find("unique"), std::string::npos) << e.path;
    }
    EXPECT_EQ(all.size(), 34u);
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(kept, 3) << "one kept copy per group";
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e.size_text == "0 B"; }), 2)
        << "the empty files are a group";

    // Tick the second row of the second page and delete it: entry 33, a copy.
    const ui::rows::DuplicateEntry target = second_page[1];
    ASSERT_FALSE(target.keep);
    QQuickItem* row = app.item("duplicate_group_row_1");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(app.click(find_item(row, QStringLiteral("row_check"))));
    ASSERT_TRUE(app.wait_until([&] { return w.get_duplicate_selected_count() == 1; }));
    app.settle();
    EXPECT_EQ(text_of(app.item("selection_text")), QString::fromUtf8("已选1 项"));
    EXPECT_TRUE(w.get_duplicate_entries()[1].selected);
    ASSERT_TRUE(app.click(QStringLiteral("delete_selected_button")));
    ASSERT_TRUE(
        app.wait_until([&] { return !w.get_clean_running() && w.get_duplicate_selected_count() == 0; }));
    ASSERT_TRUE(app.wait_until([&] { return w.get_duplicate_entries().size() == 1; }))
        << "the second page keeps the one entry left";

    // The copy is in the quarantine with its manifest line; the kept file and
    // the other copies stay.
    const fs::path deleted = target.path;
    EXPECT_FALSE(fs::exists(deleted));
    std::vector<nlohmann::json> lines;
    for (const std::string& line : app.manifest_lines()) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 1u) << "one file deleted, one manifest line";
    EXPECT_EQ(lines[0].value("original_path", ""), target.path);
    EXPECT_EQ(lines[0].value("bytes", std::uint64_t{0}), block.size());
    const fs::path stored = lines[0].value("quarantine_path", "");
    ASSERT_TRUE(fs::is_regular_file(stored)) << stored;
    EXPECT_EQ(read_file(stored), block);
    int left = 0;
    for (const fs::path& p : blocks) left += fs::exists(p) ? 1 : 0;
    EXPECT_EQ(left, 29);
    for (const auto& e : all) {
        if (e.keep) {
            EXPECT_TRUE(fs::exists(e.path)) << "the kept copy " << e.path;
        }
    }
    for (const char* name :
         {"empty/first.log", "empty/second.log", "notes/a/note.txt", "notes/b/note-copy.txt",
          "linked/original.dat", "linked/second-name.dat", "unique.txt"})
        EXPECT_TRUE(fs::exists(data / name)) << name;

    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// The program works on a Windows profile of its own: a folder the picker
// returns from outside the profile's drives (the user's own pictures here,
// or a link in the profile leading to them) is refused on the scope view
// with its text, and no scan or delete that follows touches it.
TEST(EndToEndDuplicates, AFolderOutsideTheProfileIsRefusedAndNothingOfItMoves) {
    HeldFolderPicker picker;
    EndToEndApp app;
    const fs::path outside = app.root() / "home" / "Pictures";
    write_file(outside / "a.jpg", "the user's photo");
    write_file(outside / "b.jpg", "the user's photo");
    const fs::path linked = app.user_folder(KnownFolder::Pictures) / "相册";
    ASSERT_TRUE(make_folder_link(outside, linked));
    const fs::path documents = app.user_folder(KnownFolder::Documents);
    write_file(documents / "a.txt", "the profile's copy");
    write_file(documents / "b.txt", "the profile's copy");

    PickerInstalled installed(picker);
    WarningCollector warnings;
    ASSERT_TRUE(app.start());
    ui::MainWindow& w = app.port();
    ASSERT_NO_FATAL_FAILURE(open_duplicate_finder(app));
    const std::vector<ui::rows::ScopeFolder> defaults = w.get_duplicate_scan_folders();
    ASSERT_FALSE(defaults.empty());

    const std::string drives = "（C 盘：" + app.drive_c().string() + "）";
    int opened = 0;
    for (const fs::path& chosen : {outside, linked}) {
        SCOPED_TRACE(chosen.string());
        ASSERT_TRUE(app.click(QStringLiteral("add_folder_button")));
        ASSERT_TRUE(app.wait_until([&] { return picker.opened() == opened + 1; }));
        ++opened;
        picker.answer({FolderPickOutcome::Kind::Chosen, chosen.string()});
        installed.answered();
        ASSERT_TRUE(app.wait_until([&] { return !w.get_folder_picker_busy(); }));
        app.settle();
        EXPECT_EQ(text_of(app.item("scope_hint")).toStdString(),
                  "所选扫描位置不在 Windows 配置的磁盘中：" + chosen.string() + drives);
        EXPECT_EQ(w.get_duplicate_scan_folders().size(), defaults.size());
    }
    shoot_both_themes(app, "duplicate-scope-outside-refused");

    // The scan over what is listed, and the deletion of every copy it found.
    ASSERT_TRUE(app.click(QStringLiteral("start_button")));
    ASSERT_TRUE(app.wait_until([&] { return !w.get_scan_running() && w.get_duplicate_scanned(); }));
    w.fire_select_all_duplicates(true);
    w.fire_delete_selected_duplicates();
    ASSERT_TRUE(app.wait_until([&] { return !w.get_clean_running(); }));
    app.settle();
    EXPECT_EQ(read_file(outside / "a.jpg"), "the user's photo");
    EXPECT_EQ(read_file(outside / "b.jpg"), "the user's photo");
    for (const std::string& line : app.manifest_lines())
        EXPECT_EQ(line.find(outside.string()), std::string::npos) << line;
    EXPECT_EQ(app.manifest_lines().size(), 1u) << "one copy of the profile's pair moved";
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// Copies with a name padded with blanks in deep folders: the blanks are
// counted, so both rows show the extension, and a cut path shows whole under
// the pointer, at the smallest window and a large one.
TEST(EndToEndDuplicates, ANamePaddedWithBlanksShowsItsExtensionAndACutPathShowsWholeOnHover) {
    EndToEndApp app;
    const fs::path documents = app.user_folder(KnownFolder::Documents);
    const std::string name = "invoice.pdf" + std::string(120, ' ') + ".exe";
    for (const char* copy : {"原件", "副本"})
        write_file(documents / "二零二五年第三季度供应商往来发票与合同扫描件归档" /
                       "财务部门内部审核专用请勿随意移动或重命名此文件夹中的任何文件" / copy / name,
                   "the same content");
    ASSERT_TRUE(app.start());
    ui::MainWindow& w = app.port();
    ASSERT_NO_FATAL_FAILURE(open_duplicate_finder(app));
    w.fire_scan_duplicates();
    ASSERT_TRUE(app.wait_until([&] { return !w.get_scan_running() && w.get_duplicate_scanned(); }));
    app.settle();
    ASSERT_EQ(w.get_duplicate_entries().size(), 2u);

    for (const auto& [width, height] : {std::pair{900, 660}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(width);
        app.window()->resize(width, height);
        app.settle();
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = app.item(QStringLiteral("duplicate_group_row_%1").arg(i));
            ASSERT_NE(row, nullptr);
            QQuickItem* shown = find_item(row, QStringLiteral("name_text"));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->property("text").toString(), QStringLiteral("invoice.pdf<U+0020×120>.exe"));
            EXPECT_FALSE(shown->property("truncated").toBool()) << "the extension is cut off";

            QQuickItem* path = find_item(row, QStringLiteral("path_text"));
            ASSERT_NE(path, nullptr);
            ASSERT_TRUE(path->property("truncated").toBool());
            QQuickItem* tip = find_item(path, QStringLiteral("full_text_tip_host"));
            ASSERT_NE(tip, nullptr) << "the cut path has no tip";
            QTest::mouseMove(app.window(), path->mapToScene(QPointF(20, path->height() / 2)).toPoint());
            EXPECT_TRUE(app.wait_until([&] { return tip->property("shown").toBool(); }));
            QObject* popup = tip->findChild<QObject*>(QStringLiteral("full_text_tip"));
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->property("text").toString(), path->property("text").toString());
            if (i == 0) {
                QMetaObject::invokeMethod(popup, "open");
                EXPECT_TRUE(app.wait_until([&] { return popup->property("opened").toBool(); }));
                shoot_both_themes(app,
                                  QStringLiteral("duplicate-results-long-name-%1x%2").arg(width).arg(height));
            }
            QTest::mouseMove(app.window(), QPoint(-20, -20));
            EXPECT_TRUE(app.wait_until([&] { return !tip->property("shown").toBool(); }));
        }
    }
}

}  // namespace
}  // namespace brenvo::test
