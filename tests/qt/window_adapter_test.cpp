// The Qt adapter over the main-window port: notifications, QML writes,
// callbacks, model diffs, and posts from worker threads.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/qt/qt_event_loop.h"
#include "qml_support.h"
#include "theme/theme.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"
#include "window/window_logic.h"

namespace brenvo::ui {
namespace {

using brenvo::test::create_qml;
using brenvo::test::make_engine;
using brenvo::test::pump_until;

PropertyValue different(const PropertyValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return !*b;
    if (auto* i = std::get_if<int>(&v)) return *i + 7;
    if (auto* f = std::get_if<float>(&v)) return *f + 0.5f;
    return std::get<std::string>(v) + "变";
}

QVariant as_qvariant(const PropertyValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    return QString::fromStdString(std::get<std::string>(v));
}

TEST(WindowAdapter, EveryPropertyNotifiesOnAPortWriteAndReadsTheNewValue) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    const QMetaObject* meta = adapter.metaObject();
    int adapter_props = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) ++adapter_props;
    EXPECT_EQ(adapter_props, static_cast<int>(kPropertyCount + kModelCount));

    for (const auto& p : property_table()) {
        const std::string name(p.name);
        const int index = meta->indexOfProperty(name.c_str());
        ASSERT_GE(index, 0) << name;
        const QMetaProperty prop = meta->property(index);
        ASSERT_TRUE(prop.hasNotifySignal()) << name;
        EXPECT_EQ(prop.notifySignal().name().toStdString(), name + "Changed");
        QSignalSpy spy(&adapter, prop.notifySignal());
        const PropertyValue next = different(mw.get_property(p.id));
        ASSERT_TRUE(mw.set_property(p.id, next));
        EXPECT_EQ(spy.count(), 1) << name;
        EXPECT_EQ(prop.read(&adapter), as_qvariant(next)) << name;
        mw.set_property(p.id, next);  // equal write: no signal
        EXPECT_EQ(spy.count(), 1) << name;
    }
}

TEST(WindowAdapter, QmlMayWriteOnlyWhatTheTableSaysTheUiWrites) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    const QMetaObject* meta = adapter.metaObject();
    std::vector<std::string> writable;
    for (const auto& p : property_table()) {
        const QMetaProperty prop = meta->property(meta->indexOfProperty(std::string(p.name).c_str()));
        EXPECT_EQ(prop.isWritable(), p.ui_writable) << p.name;
        if (p.ui_writable) writable.emplace_back(p.name);
    }
    // The dialogs' and menus' open flags, the settings, the software list's
    // controls and the DNS inputs; never the backend's page, status or sync flag.
    const std::vector<std::string> expected = {"auto_release_enabled",
                                               "auto_release_threshold",
                                               "dark_mode",
                                               "tray_on_close",
                                               "launch_on_startup",
                                               "delete_confirm_open",
                                               "delete_confirm_batch",
                                               "delete_confirm_row",
                                               "delete_confirm_title",
                                               "delete_confirm_detail",
                                               "delete_confirm_summary",
                                               "software_search_text",
                                               "software_sort_key",
                                               "software_sort_order",
                                               "dns_preset_index",
                                               "dns_custom_primary",
                                               "dns_custom_secondary",
                                               "help_menu_open",
                                               "settings_open",
                                               "about_open"};
    EXPECT_EQ(writable, expected);

    // A QML write to a backend property fails and leaves the port alone; a
    // write the UI owns goes through.
    auto engine = make_engine();
    MainWindowAdapter::set_instance(&adapter);
    QStringList errors;
    auto obj = create_qml(*engine,
                          "import QtQuick\nimport Brenvo\n"
                          "Item {\n"
                          "  function poke(name) { try { Adapter[name] = 5; return 'written' }"
                          " catch (e) { return 'refused' } }\n"
                          "  function open_about() { Adapter.about_open = true }\n"
                          "}",
                          &errors);
    ASSERT_TRUE(obj) << errors.join("\n").toStdString();
    for (const char* name : {"current_page", "cleanup_tool_index", "network_view_index", "busy"}) {
        QVariant result;
        ASSERT_TRUE(QMetaObject::invokeMethod(obj.get(), "poke", Q_RETURN_ARG(QVariant, result),
                                              Q_ARG(QVariant, QString::fromLatin1(name))));
        EXPECT_EQ(result.toString(), "refused") << name;
    }
    EXPECT_EQ(mw.get_current_page(), 0);
    EXPECT_FALSE(mw.get_busy());
    QVariant written;
    ASSERT_TRUE(QMetaObject::invokeMethod(obj.get(), "poke", Q_RETURN_ARG(QVariant, written),
                                          Q_ARG(QVariant, QStringLiteral("delete_confirm_row"))));
    EXPECT_EQ(written.toString(), "written");
    EXPECT_EQ(mw.get_delete_confirm_row(), 5);
    ASSERT_TRUE(QMetaObject::invokeMethod(obj.get(), "open_about"));
    EXPECT_TRUE(mw.get_about_open());
    obj.reset();
    engine.reset();
    MainWindowAdapter::set_instance(nullptr);
}

TEST(WindowAdapter, InvokablesFireThePortCallbacksWithTheirArguments) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    int slot = -1;
    std::string label, text;
    std::vector<float> menu;
    mw.on_switch_page([&](int s) { slot = s; });
    mw.on_copy_text([&](const std::string& l, const std::string& t) {
        label = l;
        text = t;
    });
    mw.on_open_software_menu([&](int row, float x, float y) { menu = {float(row), x, y}; });
    const QMetaObject* meta = adapter.metaObject();
    int invokables = 0;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Method) ++invokables;
    }
    EXPECT_EQ(invokables, static_cast<int>(kCallbackCount));

    ASSERT_TRUE(QMetaObject::invokeMethod(&adapter, "switch_page", Q_ARG(int, 4)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&adapter, "copy_text", Q_ARG(QString, QStringLiteral("网关")),
                                          Q_ARG(QString, QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(QMetaObject::invokeMethod(&adapter, "open_software_menu", Q_ARG(int, 2), Q_ARG(float, 10.5f),
                                          Q_ARG(float, 20.f)));
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(label, "网关");
    EXPECT_EQ(text, "127.0.0.1");
    EXPECT_EQ(menu, (std::vector<float>{2.f, 10.5f, 20.f}));
}

TEST(WindowAdapter, QmlWriteOfASettingReachesItsCallbackOnceAndTurnsTheThemeDark) {
    QtEventLoop loop;
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    MainWindowAdapter::set_instance(&adapter);
    ThemeGlobal theme(nullptr);
    WindowLogic logic(mw, loop);
    logic.set_theme_dark_sink([&theme](bool d) { theme.set_dark(d); });
    int settings_changed = 0;
    mw.on_settings_changed([&] { ++settings_changed; });

    auto engine = make_engine();
    QStringList errors;
    auto obj = create_qml(*engine,
                          "import QtQuick\nimport Brenvo\n"
                          "Item { function toggle() { Adapter.dark_mode = !Adapter.dark_mode } }",
                          &errors);
    ASSERT_TRUE(obj) << errors.join("\n").toStdString();
    ASSERT_TRUE(QMetaObject::invokeMethod(obj.get(), "toggle"));
    EXPECT_TRUE(mw.get_dark_mode()) << "the QML write goes through the port";
    ASSERT_TRUE(pump_until([&] { return settings_changed > 0; }));
    pump_until([] { return false; }, 50);  // nothing further may follow
    EXPECT_EQ(settings_changed, 1);
    EXPECT_TRUE(theme.dark());
    obj.reset();
    engine.reset();
    MainWindowAdapter::set_instance(nullptr);
}

TEST(WindowAdapter, PostsFromAWorkerRunOnTheUiThreadInOrder) {
    QtEventLoop loop;
    std::vector<int> seen;
    std::atomic<bool> off_thread{false};
    const auto ui_thread = QThread::currentThread();
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            loop.post([&, i] {
                if (QThread::currentThread() != ui_thread) off_thread = true;
                seen.push_back(i);
            });
        }
    });
    worker.join();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 200; }));
    EXPECT_FALSE(off_thread.load());
    for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

struct ModelSpy {
    explicit ModelSpy(QAbstractItemModel* m)
        : reset(m, &QAbstractItemModel::modelReset),
          inserted(m, &QAbstractItemModel::rowsInserted),
          removed(m, &QAbstractItemModel::rowsRemoved),
          changed(m, &QAbstractItemModel::dataChanged) {}
    QSignalSpy reset, inserted, removed, changed;
};

rows::LogRow log_row(int i) {
    return {"信息", "消息 " + std::to_string(i), "2026-12-15 08:00:00"};
}

TEST(WindowAdapter, ModelReplacementIsAppliedAsADiff) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    QAbstractItemModel* model = adapter.get_log_rows();
    std::vector<rows::LogRow> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(log_row(i));
    mw.set_log_rows(rows);
    ASSERT_EQ(model->rowCount(), 5);

    const QHash<int, QByteArray> roles = model->roleNames();
    EXPECT_EQ(roles.values().size(), 3);
    const int message_role = roles.key("message");
    EXPECT_EQ(model->data(model->index(3, 0), message_role).toString(), QStringLiteral("消息 3"));

    {
        ModelSpy spy(model);
        mw.set_log_rows(rows);  // equal replacement
        adapter.get_log_rows();
        EXPECT_EQ(spy.reset.count() + spy.inserted.count() + spy.removed.count() + spy.changed.count(), 0);
    }
    {
        ModelSpy spy(model);
        rows[2].message = "改过";
        mw.set_log_rows(rows);
        ASSERT_EQ(spy.changed.count(), 1);
        EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 2);
        EXPECT_EQ(spy.changed[0][1].toModelIndex().row(), 2);
        EXPECT_EQ(spy.reset.count() + spy.inserted.count() + spy.removed.count(), 0);
        EXPECT_EQ(model->data(model->index(2, 0), message_role).toString(), QStringLiteral("改过"));
    }
    {
        ModelSpy spy(model);
        rows.push_back(log_row(5));
        rows.push_back(log_row(6));
        mw.set_log_rows(rows);  // growing log: only the tail is inserted
        ASSERT_EQ(spy.inserted.count(), 1);
        EXPECT_EQ(spy.inserted[0][1].toInt(), 5);
        EXPECT_EQ(spy.inserted[0][2].toInt(), 6);
        EXPECT_EQ(spy.changed.count() + spy.reset.count(), 0);
    }
    {
        ModelSpy spy(model);
        rows.resize(3);
        rows[0].level = "错误";
        mw.set_log_rows(rows);
        ASSERT_EQ(spy.removed.count(), 1);
        EXPECT_EQ(spy.removed[0][1].toInt(), 3);
        EXPECT_EQ(spy.removed[0][2].toInt(), 6);
        EXPECT_EQ(spy.changed.count(), 1);
        EXPECT_EQ(model->rowCount(), 3);
    }
}

TEST(WindowAdapter, AnEditOfThePortReachesTheModelAsOneChangeOfItsRows) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    QAbstractItemModel* model = adapter.get_junk_rows();
    std::vector<rows::CleanResultItem> rows(6);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].name = "位置 " + std::to_string(i);
    mw.set_junk_rows(rows);
    const int selected_role = model->roleNames().key("selected");
    const int name_role = model->roleNames().key("name");

    ModelSpy spy(model);
    mw.edit_junk_rows(1, 4, [](std::size_t i, rows::CleanResultItem& r) { r.selected = i % 2 == 1; });
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(spy.changed[0][1].toModelIndex().row(), 4);
    EXPECT_EQ(spy.reset.count() + spy.inserted.count() + spy.removed.count(), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model->data(model->index(i, 0), selected_role).toBool(), i == 1 || i == 3) << i;
        EXPECT_EQ(model->data(model->index(i, 0), name_role).toString().toStdString(),
                  "位置 " + std::to_string(i));
    }
    // The model's copy is the port's rows again, so a later diff starts from them.
    EXPECT_EQ(static_cast<PortRowModel<rows::CleanResultItem>*>(adapter.get_junk_rows())->rows(),
              mw.get_junk_rows());
}

TEST(WindowAdapter, StringModelsUseModelDataAndImagesBecomeQImages) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    mw.set_dns_preset_names({"自动", "自定义"});
    QAbstractItemModel* names = adapter.get_dns_preset_names();
    ASSERT_EQ(names->rowCount(), 2);
    EXPECT_EQ(names->roleNames().value(names->roleNames().key("modelData")), QByteArray("modelData"));
    EXPECT_EQ(names->data(names->index(1, 0), names->roleNames().key("modelData")).toString(),
              QStringLiteral("自定义"));

    rows::SoftwareEntry e;
    e.name = "编辑器";
    e.icon.width = 2;
    e.icon.height = 1;
    // Premultiplied pixels: half-transparent blue is stored as 0, 0, 128, 128.
    e.icon.rgba = {255, 0, 0, 255, 0, 0, 128, 128};
    mw.set_software_rows({e});
    QAbstractItemModel* sw = adapter.get_software_rows();
    const QImage img = sw->data(sw->index(0, 0), sw->roleNames().key("icon")).value<QImage>();
    ASSERT_EQ(img.size(), QSize(2, 1));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(img.pixelColor(1, 0), QColor(0, 0, 255, 128));

    e.icon.rgba.resize(3);  // short buffer: no image rather than a read past its end
    mw.set_software_rows({e});
    EXPECT_TRUE(sw->data(sw->index(0, 0), sw->roleNames().key("icon")).value<QImage>().isNull());
}

TEST(WindowAdapter, QmlDelegatesSeeRowsByRoleName) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    MainWindowAdapter::set_instance(&adapter);
    mw.set_nav_items({{"home", "总览", "系统状态", 0, true}, {"clean", "清理", "垃圾文件", 1, false}});
    auto engine = make_engine();
    QStringList errors;
    auto obj =
        create_qml(*engine,
                   "import QtQuick\nimport Brenvo\n"
                   "Item { property string joined: rep.count + ':' + (rep.count > 1 ? rep.itemAt(1).t : '')\n"
                   "  Repeater { id: rep; model: Adapter.nav_items\n"
                   "    Item { required property string title; required property bool active\n"
                   "      property string t: title + (active ? '*' : '') } } }",
                   &errors);
    ASSERT_TRUE(obj) << errors.join("\n").toStdString();
    EXPECT_EQ(obj->property("joined").toString(), QStringLiteral("2:清理"));
    mw.set_nav_items({{"home", "总览", "系统状态", 0, false}, {"clean", "清理", "垃圾文件", 1, true}});
    EXPECT_EQ(obj->property("joined").toString(), QStringLiteral("2:清理*"));
    obj.reset();
    engine.reset();
    MainWindowAdapter::set_instance(nullptr);
}

}  // namespace
}  // namespace brenvo::ui
