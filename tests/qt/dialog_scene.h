#pragma once
// The program's window offscreen with its dialogs, the help menu and their
// scrims: a scene over any window port, and the dialogs over a bare port
// whose callbacks are recorded in `calls`, none handled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::test {

// The warnings seen, less the offscreen platform's note that it keeps no
// size hints (the tests shrink the window below its usual minimum).
inline QStringList qml_warnings(const WarningCollector& collector) {
    QStringList out = collector.warnings();
    out.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return out;
}

// The program's window over a port, loaded offscreen with the pinned font.
class WindowScene {
public:
    explicit WindowScene(ui::MainWindow& mw) : adapter_(mw) {
        ui::MainWindowAdapter::set_instance(&adapter_);
        font_ = pin_cjk_font();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window_ = load_main_window(*engine_);
    }
    ~WindowScene() {
        set_dark_theme(false);
        engine_.reset();
        ui::MainWindowAdapter::set_instance(nullptr);
    }

    bool ok() const { return window_ != nullptr && font_ == QStringLiteral("Noto Sans CJK SC"); }
    QQuickWindow* window() const { return window_; }
    QQmlEngine& engine() const { return *engine_; }

    QQuickItem* find(const QString& name) const { return find_item(window_->contentItem(), name); }
    QQuickItem* find(const char* name) const { return find(QString::fromLatin1(name)); }
    // A child of `root` by name; the dialogs reuse names such as "section_body".
    static QQuickItem* in(QQuickItem* root, const char* name) {
        return root ? find_item(root, QString::fromLatin1(name)) : nullptr;
    }
    QRectF rect(QQuickItem* item) const { return item ? rect_in(item, window_->contentItem()) : QRectF(); }
    QRectF rect(const char* name) const { return rect(find(name)); }

    // Layouts and loaders catch up as the next frame would.
    void settle() const {
        QCoreApplication::processEvents();
        window_->grabWindow();
    }
    void click_at(QPointF p) const {
        settle();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, p.toPoint());
        settle();
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        click_at(rect(item).center());
    }
    void click(const char* name) const {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        click(item);
    }
    void wheel_at(QPointF p) const {
        QWheelEvent event(p, window_->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &event);
    }
    void type(const char* keys) const {
        for (const char* k = keys; *k; ++k) QTest::keyClick(window_, *k);
    }
    // The window's content at another size (below its usual minimum too).
    bool resize(int width, int height) const {
        window_->setMinimumSize(QSize(100, 100));
        window_->resize(width, height);
        const bool done =
            pump_until([&] { return window_->width() == width && window_->height() == height; });
        settle();
        return done;
    }

private:
    ui::MainWindowAdapter adapter_;
    QString font_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
};

// ---- Dialogs over a bare port: every callback is recorded, none handled.

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        mw.on_keep_uninstall_residue(record("keep_uninstall_residue"));
        mw.on_cancel_repair_action(record("cancel_repair_action"));
        mw.on_run_repair_action(record("run_repair_action"));
        mw.on_delete_selected_large_files(record("delete_selected_large_files"));
        mw.on_delete_large_file(
            [this](int row) { calls.push_back("delete_large_file " + std::to_string(row)); });
        mw.on_help_menu_action(
            [this](int code) { calls.push_back("help_menu_action " + std::to_string(code)); });
        mw.on_open_link([this](const std::string& url) { calls.push_back("open_link " + url); });
        mw.on_dismiss_update(record("dismiss_update"));
        mw.on_update_now(record("update_now"));
        mw.on_close_window(record("close_window"));
        mw.on_minimize_window(record("minimize_window"));
        mw.on_close_software_menu(record("close_software_menu"));
        mw.on_quit_app(record("quit_app"));
        scene = std::make_unique<WindowScene>(mw);
        ASSERT_TRUE(scene->ok());
        warnings = std::make_unique<WarningCollector>();
    }
    void TearDown() override {
        const QStringList seen = qml_warnings(*warnings);
        warnings.reset();
        scene.reset();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    void open_batch_delete(int selected) {
        mw.set_delete_confirm_batch(true);
        mw.set_delete_confirm_row(-1);
        mw.set_delete_confirm_title("已选中的大文件");
        mw.set_delete_confirm_detail("将从扫描结果中删除当前选中的文件");
        mw.set_delete_confirm_summary("共 " + std::to_string(selected) + " 项");
        mw.set_delete_confirm_open(true);
    }
    void open_row_delete(int row, const std::string& name, const std::string& size, const std::string& path) {
        mw.set_delete_confirm_batch(false);
        mw.set_delete_confirm_row(row);
        mw.set_delete_confirm_title(name);
        mw.set_delete_confirm_detail(path);
        mw.set_delete_confirm_summary(size);
        mw.set_delete_confirm_open(true);
    }
    QString text_of(const char* name) const {
        QQuickItem* item = scene->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // A point of the window that no dialog covers.
    static QPointF beside_the_dialogs() { return QPointF(30, 650); }

    ui::MainWindow mw;
    std::unique_ptr<WindowScene> scene;
    std::unique_ptr<WarningCollector> warnings;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Whether the scroll view's vertical bar is there to see and use.
inline bool vertical_bar_shown(QQuickItem* scroll_view) {
    return scroll_bar_drawn(vertical_scroll_bar(scroll_view));
}

}  // namespace brenvo::test
