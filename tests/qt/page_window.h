#pragma once
// The program's window offscreen with its real frame and page host, on a
// window port the test writes: a page test sets properties and models on
// `mw`, selects a page, and reads or clicks the page's items. Callbacks the
// test installs through `record()` land in `calls`.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::test {

class PageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"))
            << "the page tests measure with this font";
        ui::MainWindowAdapter::set_instance(&adapter);
        warnings = std::make_unique<WarningCollector>();
        engine = std::make_unique<QQmlApplicationEngine>();
        window = load_main_window(*engine);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        set_dark_theme(false);
        engine.reset();
        ui::MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings->warnings();
        warnings.reset();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    // Lets bindings, loaders and layouts catch up, as the next frames would.
    void settle() const {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            window->grabWindow();  // polishes every item (layouts) before it renders
        }
    }
    // Shows page `slot` in a window of `width` x `height`.
    void show_page(int slot, int width = 1000, int height = 700) {
        window->resize(width, height);
        mw.set_current_page(slot);
        settle();
    }
    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const {
        return find_item(under ? under : window->contentItem(), name);
    }
    QQuickItem* item(const char* name, QQuickItem* under = nullptr) const {
        return item(QString::fromLatin1(name), under);
    }
    void click(QQuickItem* target) const {
        ASSERT_NE(target, nullptr);
        click_centre(window, target);
        settle();
    }
    // A callback handler that records `name` in `calls`.
    std::function<void()> record(const std::string& name) {
        return [this, name] { calls.push_back(name); };
    }
    std::function<void(int)> record_int(const std::string& name) {
        return [this, name](int arg) { calls.push_back(name + " " + std::to_string(arg)); };
    }

    ui::MainWindow mw;
    ui::MainWindowAdapter adapter{mw};
    std::unique_ptr<WarningCollector> warnings;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

// `n` rows of junk, none ticked, named and placed by their index.
inline std::vector<ui::rows::CleanResultItem> junk_rows(int n) {
    std::vector<ui::rows::CleanResultItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"broom", "临时文件 " + std::to_string(i), "C:\\Temp\\" + std::to_string(i), "3 个文件",
                       "1.5 MB", 0, false});
    return out;
}

}  // namespace brenvo::test
