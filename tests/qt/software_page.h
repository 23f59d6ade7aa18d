#pragma once
// The software page in the whole window, offscreen, on a window port the test
// writes; each callback the page fires is noted in `calls` with its
// arguments. Rows are made by number, with a picture of one colour where a
// test wants one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::test {

// A 64 x 64 picture of one colour, premultiplied as the backend draws it.
inline ui::Image solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b, int side = 64) {
    ui::Image out;
    out.width = side;
    out.height = side;
    out.rgba.reserve(static_cast<std::size_t>(side) * side * 4);
    for (int i = 0; i < side * side; ++i) out.rgba.insert(out.rgba.end(), {r, g, b, 255});
    return out;
}

inline ui::rows::SoftwareEntry program(int i, ui::Image icon = {}) {
    ui::rows::SoftwareEntry e;
    e.icon = std::move(icon);
    e.name = "程序 " + std::to_string(i);
    e.version = "1." + std::to_string(i);
    e.publisher = "发布者 " + std::to_string(i);
    e.size_text = std::to_string(i) + " MB";
    e.install_date = "2024-01-0" + std::to_string(i % 9 + 1);
    e.location = "C:\\Programs\\P" + std::to_string(i);
    e.icon_name = "box";
    e.tone = i % 5;
    return e;
}

inline std::vector<ui::rows::SoftwareEntry> programs(int n) {
    std::vector<ui::rows::SoftwareEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(program(i));
    return out;
}

class SoftwarePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"));
        ui::MainWindowAdapter::set_instance(&adapter);
        mw.set_nav_items({{"software", "软件管理", "已安装软件", 0, true}});
        mw.set_software_sort_options({"最近安装", "软件名称", "软件大小"});
        mw.on_search_software(
            [this] { calls.push_back("search_software:" + mw.get_software_search_text()); });
        mw.on_reload_software([this] { calls.push_back("reload_software"); });
        mw.on_load_more_software([this] { calls.push_back("load_more_software"); });
        mw.on_close_software_menu([this] { calls.push_back("close_software_menu"); });
        mw.on_close_software_details([this] { calls.push_back("close_software_details"); });
        mw.on_keep_uninstall_residue([this] { calls.push_back("keep_uninstall_residue"); });
        mw.on_clean_uninstall_residue([this] { calls.push_back("clean_uninstall_residue"); });
        mw.on_show_software_details(
            [this](int row) { calls.push_back("show_software_details:" + num(row)); });
        mw.on_open_software_location(
            [this](int row) { calls.push_back("open_software_location:" + num(row)); });
        mw.on_uninstall_software([this](int row) { calls.push_back("uninstall_software:" + num(row)); });
        mw.on_open_software_menu([this](int row, float x, float y) {
            calls.push_back("open_software_menu:" + num(row) + "," + num(x) + "," + num(y));
        });
        engine = std::make_unique<QQmlApplicationEngine>();
        window = load_main_window(*engine);
        ASSERT_NE(window, nullptr);
        mw.set_current_page(3);
        settle();
    }
    void TearDown() override {
        engine.reset();
        set_dark_theme(false);
        ui::MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }
    static std::string num(double v) { return QString::number(v, 'g', 6).toStdString(); }

    void settle() {
        pump_until([] { return false; }, 20);
        window->contentItem()->polish();
        QCoreApplication::processEvents();
        window->grabWindow();
    }
    // A window size whose software page is `page_width` wide: the main
    // panel starts at 258, keeps 12 on the right, 14 inside and the page
    // host's 32 px gutter.
    void page_width(int w, int height = 700) {
        window->resize(w + 258 + 12 + 28 + 32, height);
        settle();
    }
    QQuickItem* find(const QString& name) const { return find_item(window->contentItem(), name); }
    QQuickItem* item(const QString& name) const {
        QQuickItem* it = find(name);
        EXPECT_NE(it, nullptr) << name.toStdString();
        return it;
    }
    QQuickItem* in_row(int row, const char* part) const {
        QQuickItem* r = item(QStringLiteral("software_row_%1").arg(row));
        return r ? find_item(r, QString::fromLatin1(part)) : nullptr;
    }
    QRectF in_window(const QQuickItem* it) const {
        return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
    }
    void press(QQuickItem* it, QPointF local, Qt::MouseButton button) {
        ASSERT_NE(it, nullptr);
        const QPoint at = it->mapToScene(local).toPoint();
        QTest::mousePress(window, button, Qt::NoModifier, at);
        QTest::mouseRelease(window, button, Qt::NoModifier, at);
        settle();
    }
    void click(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(window, button, Qt::NoModifier, in_window(it).center().toPoint());
        settle();
    }
    // The text an item shows: a clamped one's whole text, without the
    // break chances it is laid out with.
    QString text(const QString& name) const {
        QQuickItem* it = find(name);
        if (!it) return QStringLiteral("(absent)");
        const QVariant whole = it->property("full_text");
        return whole.isValid() ? whole.toString() : it->property("text").toString();
    }
    void open_menu(int row, float x, float y) {
        mw.set_selected_software_row(row);
        mw.set_software_menu_x(x);
        mw.set_software_menu_y(y);
        mw.set_software_menu_open(true);
        settle();
    }

    WarningCollector warnings;
    ui::MainWindow mw;
    ui::MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

}  // namespace brenvo::test
