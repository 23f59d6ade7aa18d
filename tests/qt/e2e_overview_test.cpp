// The overview and log pages with the real program on a throw-away profile:
// the one-click clean moves the profile's junk into the quarantine and the
// log page shows its line, and leaves a second name of a folder in the
// documents alone, with a WARN line; a memory release started from the overview shows
// its result; a repair card opens its confirmation; and every page of this
// group renders in both themes without a warning, in the theme's colours.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "e2e_support.h"
#include "platform/known_folders.h"
#include "platform/memory.h"
#include "qml_support.h"
#include "support.h"
#include "widget_support.h"

namespace brenvo::test {
namespace {

// The messages of the log page's cards, top to bottom.
QStringList log_messages(EndToEndApp& app) {
    QStringList out;
    for (int i = 0;; ++i) {
        QQuickItem* card = app.item(QStringLiteral("log_card_%1").arg(i));
        if (!card) return out;
        out << text_of(child_item(card, "message"));
    }
}

// Whether all of `item` lies inside the view that scrolls it.
bool shown_whole(QQuickItem* item) {
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            return p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).contains(rect);
    return false;
}

class EndToEndOverview : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pin_cjk_font(), QStringLiteral("Noto Sans CJK SC")); }
    // Starts the program and waits for the analysis that runs by itself after start-up.
    void start() {
        ASSERT_TRUE(app.start());
        app.window()->resize(1500, 860);
        ASSERT_TRUE(app.wait_until([&] { return app.port().get_overview_junk_location_text() != "--"; }))
            << "the start-up analysis never finished";
        app.settle();
    }

    EndToEndApp app;
};

// The window's first frame: the setup writes the tags' texts while the
// window is still hidden ("等待首次扫描" in place of the window's initial
// "准备扫描"); each pill is its text's width + 20 at its row's right end from
// that frame on, drawn whole, not at the width of the text it replaced.
TEST_F(EndToEndOverview, TagsAreTheirTextsWidthFromTheFirstFrame) {
    ASSERT_TRUE(app.start());
    const QImage shot = app.grab();
    QQuickItem* clean_tag = child_item(child_item(app.item("clean_card"), "card_tag"), "tag");
    ASSERT_NE(clean_tag, nullptr);
    EXPECT_EQ(text_of(clean_tag), QStringLiteral("等待首次扫描"));
    struct Tag {
        const char* row;   // the row the tag ends
        QQuickItem* slot;  // the tag's place in that row
    };
    const Tag tags[] = {
        {"card_header", child_item(app.item("clean_card"), "card_tag")},
        {"card_header", child_item(app.item("memory_card"), "card_tag")},
        {"maintenance_header", app.item("shortcut_tag")},
    };
    for (const Tag& t : tags) {
        ASSERT_NE(t.slot, nullptr) << t.row;
        QQuickItem* tag = child_item(t.slot, "tag");
        QQuickItem* label = child_item(tag, "label");
        ASSERT_TRUE(tag && label);
        SCOPED_TRACE(text_of(tag).toStdString());
        EXPECT_EQ(tag->width(), label->implicitWidth() + 20);
        QQuickItem* row = t.slot->parentItem();
        ASSERT_EQ(row->objectName(), QString::fromLatin1(t.row));
        const QRectF pill = tag->mapRectToScene(QRectF(0, 0, tag->width(), tag->height()));
        EXPECT_NEAR(pill.right(), row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).right(), 1);
        // Drawn: the pill's own colour 4 px in from its left end, left of
        // its text, where a pill of the replaced text's width would leave
        // the card showing.
        const QColor fill = color_of(tag);
        EXPECT_EQ(shot.pixelColor(qFloor(pill.left() + 4), qFloor(pill.center().y())), fill);
        EXPECT_NE(shot.pixelColor(qFloor(pill.left() - 3), qFloor(pill.center().y())), fill);
    }
}

TEST_F(EndToEndOverview, OneClickCleanQuarantinesTheJunkAndTheLogShowsIt) {
    write_file(app.temp() / "setup.tmp", std::string(3000, 'x'));
    write_file(app.temp() / "logs" / "old.log", std::string(1000, 'y'));
    write_file(app.local_appdata() / "D3DSCache" / "shader.bin", std::string(4096, 'z'));
    WarningCollector warnings;
    start();

    // The analysis found both locations, and the clean card says so.
    QQuickItem* card = app.item("clean_card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(text_of(child_item(child_item(card, "scan_locations_tile"), "figure")), QStringLiteral("2 处"));
    EXPECT_EQ(text_of(child_item(child_item(card, "junk_files_tile"), "figure")), QStringLiteral("3 个"));
    EXPECT_EQ(text_of(child_item(child_item(card, "junk_size_tile"), "figure")), QStringLiteral("7.91 KB"));
    EXPECT_EQ(text_of(child_item(card, "quick_clean_summary")), QStringLiteral("尚未执行一键清理"));

    ASSERT_TRUE(app.click("clean_panel"));
    EXPECT_EQ(text_of(child_item(app.item("clean_panel"), "title")), QStringLiteral("正在清理..."));
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_quick_clean_running(); }));
    app.settle();

    // The files left their folders for the quarantine, with their manifest lines.
    EXPECT_FALSE(std::filesystem::exists(app.temp() / "setup.tmp"));
    EXPECT_FALSE(std::filesystem::exists(app.temp() / "logs" / "old.log"));
    EXPECT_FALSE(std::filesystem::exists(app.local_appdata() / "D3DSCache" / "shader.bin"));
    // Each moved file has its manifest line, and its copy in the batch folder
    // holds all of its bytes.
    const std::filesystem::path moved[] = {app.temp() / "setup.tmp", app.temp() / "logs" / "old.log",
                                           app.local_appdata() / "D3DSCache" / "shader.bin"};
    const std::uintmax_t sizes[] = {3000, 1000, 4096};
    const std::vector<std::string> lines = app.manifest_lines();
    EXPECT_EQ(lines.size(), std::size(moved));
    for (size_t i = 0; i < std::size(moved); ++i) {
        SCOPED_TRACE(moved[i].string());
        std::optional<nlohmann::json> entry;
        for (const std::string& line : lines) {
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("original_path", "") == moved[i].string()) entry = j;
        }
        ASSERT_TRUE(entry.has_value()) << "the quarantine's manifest names the moved file";
        EXPECT_EQ((*entry)["kind"], "junk-clean");
        EXPECT_EQ((*entry)["bytes"], sizes[i]);
        const std::filesystem::path copy = entry->value("quarantine_path", "");
        EXPECT_TRUE(copy.string().starts_with(app.quarantine_dir().string())) << copy;
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(copy, ec), sizes[i]) << copy;
    }

    // The panel ends done, the card shows the clean, the status line its figures.
    EXPECT_EQ(text_of(child_item(app.item("clean_panel"), "title")), QStringLiteral("清理完成"));
    EXPECT_EQ(text_of(child_item(card, "quick_clean_summary")),
              QStringLiteral("上次已安全清理 2 个位置，释放 7.91 KB"));
    EXPECT_EQ(text_of(app.item("notice_title")), QStringLiteral("一键清理完成：处理 2 个位置，释放 7.91 KB"));
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_clean_done(); }));
    app.settle();
    EXPECT_EQ(text_of(child_item(app.item("clean_panel"), "title")), QStringLiteral("一键清理"));

    // The log page, reached through the navigation, shows the line first of
    // what the program did; the start-up's exchanges with the maker's service
    // (to a loopback address nothing answers) end when they end, and on a
    // loaded machine their failures were logged after the clean.
    ASSERT_TRUE(app.click("nav_row_6"));
    ASSERT_NE(app.item("log_page"), nullptr);
    const QStringList messages = log_messages(app);
    int first = 0;
    while (first < messages.size() && (messages[first].startsWith(QStringLiteral("上线统计")) ||
                                       messages[first].startsWith(QStringLiteral("检查更新失败"))))
        ++first;
    ASSERT_LT(first, messages.size());
    EXPECT_TRUE(messages[first].startsWith(QStringLiteral("一键清理完成，处理 2 个位置，释放 7.91 KB：")))
        << messages[first].toStdString();
    EXPECT_EQ(text_of(child_item(app.item(QStringLiteral("log_card_%1").arg(first)), "level")),
              QStringLiteral("INFO"));
    EXPECT_EQ(messages.last(), QStringLiteral("Brenvo 已启动"));
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// TEMP names a second name of a folder in the profile's documents (a bind
// mount of Documents\Work, or a link where no mount can be made): the
// one-click clean leaves its files where they are, says why in a WARN line,
// and cleans the other locations.
TEST_F(EndToEndOverview, OneClickCleanLeavesASecondNameOfADocumentFolderAlone) {
    const std::filesystem::path documents = app.user_folder(KnownFolder::Documents);
    const std::filesystem::path work = documents / "Work";
    const std::filesystem::path scratch = app.local_appdata() / "Scratch";
    write_file(work / "plan.docx", std::string("the plan"));
    write_file(app.temp() / "setup.tmp", std::string(3000, 'x'));
    std::filesystem::create_directories(scratch);
    std::optional<ScopedBindMount> mount;
    mount.emplace(work, scratch);
    if (mount->refused()) {
        std::cout << "a link in place of a bind mount: " << *mount->refused() << "\n";
        mount.reset();
        std::filesystem::remove(scratch);
        ASSERT_TRUE(make_folder_link(work, scratch));
    }
    ASSERT_EQ(read_file(scratch / "plan.docx"), std::string("the plan"));
    app.env().set("TEMP", scratch.string());
    WarningCollector warnings;
    start();

    ASSERT_TRUE(app.click("clean_panel"));
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_quick_clean_running(); }));
    app.settle();
    EXPECT_EQ(read_file(work / "plan.docx"), std::string("the plan"));
    EXPECT_FALSE(std::filesystem::exists(app.temp() / "setup.tmp"));
    const std::vector<std::string> lines = app.manifest_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(lines[0]).value("original_path", ""),
              (app.temp() / "setup.tmp").string());

    const QString warn = QString::fromStdString(
        "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + scratch.string() + "，该位置 " + scratch.string() +
        " 位于用户文件夹“文档”中（" + documents.string() + "）");
    ASSERT_TRUE(app.click("nav_row_6"));
    ASSERT_NE(app.item("log_page"), nullptr);
    const QStringList messages = log_messages(app);
    const qsizetype at = messages.indexOf(warn);
    ASSERT_GE(at, 0) << messages.join('\n').toStdString();
    EXPECT_EQ(text_of(child_item(app.item(QStringLiteral("log_card_%1").arg(at)), "level")),
              QStringLiteral("WARN"));
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST_F(EndToEndOverview, MemoryReleaseFromTheOverviewShowsItsResult) {
    app.memory().purge_status = ntstatus::kAccessDenied;
    WarningCollector warnings;
    start();
    const int purges_before = app.memory().purges();

    ASSERT_TRUE(app.click("optimize_panel"));
    EXPECT_TRUE(app.port().get_memory_release_running());
    EXPECT_EQ(text_of(app.item("notice_title")), QStringLiteral("正在释放内存..."));
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_optimize_done(); }));
    app.settle();
    EXPECT_EQ(app.memory().purges(), purges_before + 1) << "the fake service, never the machine's memory";

    EXPECT_EQ(text_of(child_item(app.item("optimize_panel"), "title")), QStringLiteral("优化完成"));
    const QString result = text_of(app.item("notice_title"));
    EXPECT_TRUE(result.startsWith(QStringLiteral("已整理当前进程工作集；已整理 "))) << result.toStdString();
    EXPECT_TRUE(
        result.endsWith(QStringLiteral("；待机内存清理失败：NtSetSystemInformation 返回状态码 0xc0000022")))
        << result.toStdString();
    // The panel goes back to its idle state; the result stays on the status line.
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_optimize_done(); }));
    app.settle();
    EXPECT_EQ(text_of(child_item(app.item("optimize_panel"), "title")), QStringLiteral("一键优化"));
    EXPECT_EQ(text_of(app.item("notice_title")), result);
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST_F(EndToEndOverview, ARepairCardOpensItsConfirmationAndRunsNothing) {
    WarningCollector warnings;
    start();
    ASSERT_TRUE(app.click("nav_row_4"));
    QQuickItem* card = app.item("tool_card_1");
    ASSERT_NE(card, nullptr);
    const QString title = card->property("title").toString();
    EXPECT_FALSE(title.isEmpty());

    ASSERT_TRUE(app.click(card));
    app.settle();
    EXPECT_TRUE(app.port().get_repair_confirm_open());
    EXPECT_EQ(QString::fromStdString(app.port().get_repair_confirm_title()), title);
    EXPECT_NE(app.item("repair_confirm_scrim"), nullptr);

    // Cancelled, the confirmation closes and no repair has run.
    ASSERT_TRUE(app.click("repair_cancel_button"));
    app.settle();
    EXPECT_FALSE(app.port().get_repair_confirm_open());
    ASSERT_TRUE(app.click("nav_row_6"));
    for (const QString& message : log_messages(app))
        EXPECT_FALSE(message.contains(title)) << message.toStdString();
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// Each page drawn in both themes at a large and the smallest window: the cards'
// backgrounds and the log badge are the theme's colours where they are. The
// images go to $BRENVO_SHOTS_DIR when set, else to a temporary folder.
TEST_F(EndToEndOverview, EveryPageRendersInBothThemes) {
    write_file(app.temp() / "setup.tmp", std::string(3000, 'x'));
    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_SHOTS_DIR");
    const QString out_dir = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out_dir));
    WarningCollector warnings;
    start();
    struct Probe {
        const char* part;
        QPointF at;  // inside the part, clear of its texts and icons
        Pair colour;
        bool large_only;
    };
    struct Page {
        int slot;
        const char* name;
        std::vector<Probe> probes;
    };
    const Page pages[] = {
        {0,
         "overview_page",
         {{"memory_card", {100, 6}, colour::surface, false},
          {"clean_card", {100, 6}, colour::surface, false},
          {"safety_notice", {30, 5}, colour::accent_faint, true}}},
        {1, "tool_launcher_page", {{"tool_card_0", {100, 4}, colour::surface, false}}},
        {2, "clean_page", {{"junk_card", {100, 4}, colour::surface, false}}},
        {3, "software_body", {}},
        {4, "system_repair_page", {{"tool_card_0", {100, 4}, colour::surface, false}}},
        {5, "network_view_slot_0", {}},
        {6, "log_page", {{"log_card_0", {100, 4}, colour::surface, false}}},
    };
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const auto& [width, height] : {std::pair{1500, 860}, std::pair{900, 660}}) {
            app.window()->resize(width, height);
            const bool large = width >= 1500;
            for (const Page& page : pages) {
                SCOPED_TRACE(std::string(page.name) + (dark ? " dark " : " light ") + std::to_string(width));
                ASSERT_TRUE(app.click(QStringLiteral("nav_row_%1").arg(page.slot)));
                QQuickItem* root = app.item(page.name);
                ASSERT_NE(root, nullptr);
                QTest::mouseMove(app.window(), QPoint(-20, -20));  // no card hovered
                app.settle();
                const QImage image = app.grab();
                ASSERT_FALSE(image.isNull());
                const QString file = QStringLiteral("%1/%2-%3x%4-%5.png")
                                         .arg(out_dir, QLatin1String(page.name))
                                         .arg(width)
                                         .arg(height)
                                         .arg(dark ? "dark" : "light");
                EXPECT_TRUE(image.save(file)) << file.toStdString();
                for (const Probe& p : page.probes) {
                    QQuickItem* part = find_item(root, QString::fromLatin1(p.part));
                    if (p.large_only && !large) {
                        EXPECT_EQ(part, nullptr) << p.part;
                        continue;
                    }
                    ASSERT_NE(part, nullptr) << p.part;
                    EXPECT_EQ(image.pixelColor(part->mapToScene(p.at).toPoint()), p.colour.in(dark))
                        << p.part;
                }
                if (page.slot == 6) {
                    // The oldest INFO entry in view wears the INFO badge: the
                    // start-up line, unless the entries logged since (the
                    // failed requests to the unreachable service, each visit to
                    // the software page) push it out of the smaller window.
                    const QStringList messages = log_messages(app);
                    ASSERT_FALSE(messages.isEmpty());
                    EXPECT_EQ(messages.last(), QStringLiteral("Brenvo 已启动"));
                    QQuickItem* badge = nullptr;
                    for (qsizetype i = messages.size() - 1; i >= 0 && !badge; --i) {
                        QQuickItem* level =
                            child_item(app.item(QStringLiteral("log_card_%1").arg(i)), "level");
                        ASSERT_NE(level, nullptr);
                        if (text_of(level) == QStringLiteral("INFO") && shown_whole(level)) badge = level;
                    }
                    ASSERT_NE(badge, nullptr) << messages.join(" | ").toStdString();
                    EXPECT_EQ(image.pixelColor(badge->mapToScene(QPointF(4, 16)).toPoint()),
                              colour::success_soft.in(dark));
                }
            }
        }
    }
    set_dark_theme(false);
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace brenvo::test
