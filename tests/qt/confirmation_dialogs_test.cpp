// The delete and action confirmations over the real window, offscreen: their
// geometry at each window size, their scrolling, and what they hand on.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_scene.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

using test::Calls;
using test::Dialogs;
using test::vertical_bar_shown;
using test::WindowScene;

TEST_F(Dialogs, DeleteConfirmationFollowsTheWindowSize) {
    struct Case {
        int w, h;
        QRectF dialog;
        double hint_width;
    };
    open_batch_delete(3);
    for (const Case& c :
         {Case{1000, 700, {220, 190, 560, 320}, 312}, Case{900, 660, {170, 170, 560, 320}, 312},
          Case{500, 350, {24, 46, 452, 294}, 204}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(scene->resize(c.w, c.h));
        const QRectF d = c.dialog;
        EXPECT_EQ(scene->rect("delete_confirm_dialog"), d);
        EXPECT_EQ(scene->rect("delete_confirm_shadow"),
                  QRectF(d.x() + 4, d.y() + 6, d.width() - 8, d.height() - 2));
        EXPECT_EQ(scene->rect("delete_confirm_notice"), QRectF(d.x() + 22, d.y() + 96, d.width() - 44, 112));
        EXPECT_EQ(scene->rect("delete_confirm_hint").width(), c.hint_width);
        // From the right: 18 margin, "确认删除", 10, "取消", 18, the hint.
        const QRectF confirm = scene->rect("delete_confirm_button");
        const QRectF cancel = scene->rect("delete_cancel_button");
        EXPECT_EQ(confirm, QRectF(d.right() - 125, d.bottom() - 72 + 14.5, 106, 42));
        EXPECT_EQ(cancel, QRectF(confirm.x() - 10 - 72, confirm.y(), 72, 42));
        EXPECT_EQ(scene->rect("delete_confirm_hint").right() + 18, cancel.x());
    }
}

TEST_F(Dialogs, DeleteConfirmationNamesTheRequestAndHandsItOn) {
    open_batch_delete(3);
    scene->settle();
    EXPECT_EQ(text_of("delete_confirm_title"), "确认批量删除大文件");
    EXPECT_EQ(text_of("delete_confirm_name"), "已选中的大文件");
    EXPECT_EQ(text_of("delete_confirm_size"), "共 3 项");
    EXPECT_EQ(text_of("delete_confirm_path"), "将从扫描结果中删除当前选中的文件");
    scene->click("delete_confirm_button");
    EXPECT_EQ(calls, Calls{"delete_selected_large_files"});
    EXPECT_FALSE(mw.get_delete_confirm_open());

    struct Case {
        bool batch;
        int row;
        Calls fired;
    };
    // The batch flag decides first; a row below 0 only closes.
    for (const Case& c : {Case{false, 5, {"delete_large_file 5"}}, Case{false, 0, {"delete_large_file 0"}},
                          Case{true, 4, {"delete_selected_large_files"}}, Case{false, -1, {}}}) {
        calls.clear();
        open_row_delete(c.row, "video.mkv", "4.2 GB", "D:\\media\\video.mkv");
        mw.set_delete_confirm_batch(c.batch);
        scene->settle();
        EXPECT_EQ(text_of("delete_confirm_title"), c.batch ? "确认批量删除大文件" : "确认删除大文件");
        scene->click("delete_confirm_button");
        EXPECT_EQ(calls, c.fired) << c.batch << " " << c.row;
        EXPECT_FALSE(mw.get_delete_confirm_open());
    }

    calls.clear();
    const std::string long_name(200, 'n');
    open_row_delete(2, long_name, std::string(120, '9') + " GB", "C:\\" + std::string(300, 'p'));
    scene->settle();
    EXPECT_EQ(text_of("delete_confirm_name").toStdString(), long_name);
    EXPECT_EQ(scene->find("delete_confirm_name")->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(scene->find("delete_confirm_path")->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(scene->find("delete_confirm_size")->property("elide").toInt(), Qt::ElideNone);
    scene->click("delete_cancel_button");
    EXPECT_FALSE(mw.get_delete_confirm_open());
    EXPECT_EQ(calls, Calls{});
    EXPECT_EQ(mw.get_delete_confirm_row(), 2) << "the texts stay until the next opening";
}

TEST_F(Dialogs, ActionConfirmationGeometryAndScrolling) {
    mw.set_repair_confirm_open(true);
    struct Case {
        int w, h;
        QRectF dialog;
        bool scrolls;
    };
    for (const Case& c :
         {Case{1280, 800, {290, 132, 700, 536}, false}, Case{700, 560, {24, 46, 652, 504}, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(scene->resize(c.w, c.h));
        const QRectF d = c.dialog;
        const double vw = d.width() - 32;
        EXPECT_EQ(scene->rect("action_confirm_dialog"), d);
        QQuickItem* body = scene->find("action_confirm_body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(scene->rect(body), QRectF(d.x(), d.y() + 76, d.width(), d.height() - 152));
        EXPECT_EQ(body->property("contentWidth").toDouble(), vw);
        EXPECT_EQ(body->property("contentHeight").toDouble(), std::max(d.height() - 152, 372.0));
        const QRectF run = scene->rect("action_section_run");
        EXPECT_EQ(run.size(), QSizeF(vw - 36, 92));
        EXPECT_EQ(scene->rect("action_section_effect").size(), QSizeF((vw - 48) / 2, 132));
        EXPECT_EQ(scene->rect("action_section_feedback").x() - scene->rect("action_section_effect").right(),
                  12);
        EXPECT_EQ(scene->rect("action_section_caution").y() - run.y(), 248);
        EXPECT_EQ(scene->rect("repair_confirm_button"),
                  QRectF(d.right() - 119, d.bottom() - 76 + 16.5, 100, 42));
        EXPECT_EQ(scene->rect("repair_cancel_button").right() + 10, scene->rect("repair_confirm_button").x());
        EXPECT_EQ(scene->rect("repair_close_button"), QRectF(d.right() - 53, d.y() + 22, 34, 34));
        // The vertical bar shows exactly when the 372 of content do not fit.
        EXPECT_EQ(vertical_bar_shown(body), c.scrolls);
    }
}

TEST_F(Dialogs, ActionConfirmationShowsTheActionAndAnswersThroughTheBackend) {
    mw.set_repair_confirm_title("清理 DNS 缓存");
    mw.set_repair_confirm_action("将立即清空本机 DNS 解析缓存，不会修改网卡 DNS 服务器设置。");
    mw.set_repair_confirm_effect("效果");
    mw.set_repair_confirm_feedback("反馈");
    mw.set_repair_confirm_caution("注意");
    mw.set_repair_confirm_open(true);
    scene->settle();
    QQuickItem* dialog = scene->find("action_confirm_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of("action_confirm_title"), "清理 DNS 缓存");
    const std::vector<std::pair<const char*, const char*>> sections = {
        {"action_section_run", "将立即清空本机 DNS 解析缓存，不会修改网卡 DNS 服务器设置。"},
        {"action_section_effect", "效果"},
        {"action_section_feedback", "反馈"},
        {"action_section_caution", "注意"}};
    for (const auto& [section, body] : sections) {
        QQuickItem* card = scene->find(section);
        EXPECT_EQ(WindowScene::in(card, "section_body")->property("text").toString(), QString::fromUtf8(body))
            << section;
    }
    EXPECT_EQ(
        WindowScene::in(scene->find("action_section_caution"), "section_label")->property("text").toString(),
        "执行前请注意");
    mw.set_repair_confirm_title("");
    EXPECT_EQ(text_of("action_confirm_title"), "确认执行修复");

    // Between the controls the card swallows the press.
    scene->click_at(scene->rect("action_section_effect").center());
    scene->click("action_confirm_note");
    EXPECT_EQ(calls, Calls{});
    struct Case {
        const char* button;
        Calls fired;
    };
    for (const Case& c : {Case{"repair_confirm_button", {"run_repair_action"}},
                          Case{"repair_cancel_button", {"cancel_repair_action"}},
                          Case{"repair_close_button", {"cancel_repair_action"}}}) {
        calls.clear();
        scene->click(c.button);
        EXPECT_EQ(calls, c.fired) << c.button;
        EXPECT_TRUE(mw.get_repair_confirm_open()) << "the backend's handler closes it";
    }
}

}  // namespace
}  // namespace brenvo::ui
