#pragma once
// The duplicate finder's pages offscreen, inside the cleanup tools host as
// tool 5, over the backend's own window port: the state's entries published
// as the backend publishes them, and every callback the pages fire noted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/files/duplicates.h"
#include "fakes/backend_fixture.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::test {

// Whether `item` has been deleted, once deferred deletions have run.
inline bool gone(const QPointer<QQuickItem>& item) {
    return pump_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return item.isNull();
    });
}

inline bool shown(const QQuickItem* item) {
    return item != nullptr && item->isVisible();
}

inline std::vector<ui::rows::ScopeFolder> folders(int n) {
    std::vector<ui::rows::ScopeFolder> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"文件夹 " + std::to_string(i), "/home/user/folder_" + std::to_string(i)});
    return out;
}

// `groups` groups of two files each, the first of each kept, as a scan
// leaves them in the state.
inline std::vector<DuplicateEntry> backend_entries(int groups) {
    std::vector<DuplicateEntry> out;
    for (int g = 1; g <= groups; ++g) {
        for (int copy = 0; copy < 2; ++copy) {
            DuplicateEntry e;
            e.group_label = "重复组 " + std::to_string(g);
            e.file_name = "file_" + std::to_string(g) + "_" + std::to_string(copy) + ".bin";
            e.path = "/data/" + std::string(copy == 0 ? "a/" : "b/") + e.file_name;
            e.group_number = static_cast<std::uint64_t>(g);
            e.size = 4096;
            e.keep = copy == 0;
            out.push_back(std::move(e));
        }
    }
    return out;
}

class DuplicatePages : public WidgetTest {
protected:
    void SetUp() override {
        ui::MainWindowAdapter::set_instance(&adapter);
        WidgetTest::SetUp();
        record_callbacks();
        mw().set_cleanup_tool_index(5);
    }
    void TearDown() override {
        win.reset();
        WidgetTest::TearDown();
        ui::MainWindowAdapter::set_instance(nullptr);
    }

    ui::MainWindow& mw() { return *h.window; }

    // The cleanup tools host as the window lays it out, `width` by `height`.
    void show(int width = 900, int height = 700) {
        win = scene(QByteArray("CleanupToolsHost { objectName: 'tools'; width: ") +
                        QByteArray::number(width) + "; height: " + QByteArray::number(height) + " }",
                    width, height);
        settle();
    }
    void settle() { win->settle(); }
    QQuickItem* item(const char* name) const { return win->item(QString::fromLatin1(name)); }
    QQuickItem* in(const char* parent, const char* name) const {
        QQuickItem* p = item(parent);
        return p ? find_item(p, QString::fromLatin1(name)) : nullptr;
    }

    // Every callback the pages fire, as "name(args)".
    void record_callbacks() {
        ui::MainWindow& w = mw();
        auto note = [this](std::string s) { calls.push_back(std::move(s)); };
        w.on_scan_duplicates([note] { note("scan_duplicates()"); });
        w.on_pick_duplicate_folder([note] { note("pick_duplicate_folder()"); });
        w.on_restore_default_folders([note] { note("restore_default_folders()"); });
        w.on_remove_duplicate_folder(
            [note](int r) { note("remove_duplicate_folder(" + std::to_string(r) + ")"); });
        w.on_stop_scan([note] { note("stop_scan()"); });
        w.on_duplicate_prev_page([note] { note("duplicate_prev_page()"); });
        w.on_duplicate_next_page([note] { note("duplicate_next_page()"); });
        w.on_delete_selected_duplicates([note] { note("delete_selected_duplicates()"); });
        w.on_select_all_duplicates(
            [note](bool c) { note(std::string("select_all_duplicates(") + (c ? "true" : "false") + ")"); });
        w.on_toggle_duplicate_file([note](int r, bool c) {
            note("toggle_duplicate_file(" + std::to_string(r) + ", " + (c ? "true" : "false") + ")");
        });
        w.on_open_duplicate_location(
            [note](int r) { note("open_duplicate_location(" + std::to_string(r) + ")"); });
        w.on_delete_duplicate_file(
            [note](int r) { note("delete_duplicate_file(" + std::to_string(r) + ")"); });
    }
    std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

    // The state's entries published as the backend publishes them.
    void publish(std::vector<DuplicateEntry> entries, std::uint64_t page = 0) {
        {
            auto s = h.state();
            s->duplicate_entries = std::move(entries);
            s->duplicate_page = page;
            s->duplicates_scanned = true;
            s->cleanup_tool = CleanupTool::Duplicates;
            s->duplicate_scope_shown = false;
            recount_duplicates(*s);
        }
        h.refresh();
        settle();
    }

    QObject* group_flick() const {
        QQuickItem* list = item("group_list");
        return list ? list->property("contentItem").value<QObject*>() : nullptr;
    }

    BackendHarness h;
    ui::MainWindowAdapter adapter{*h.window};
    std::unique_ptr<SceneWindow> win;
    std::vector<std::string> calls;
};

}  // namespace brenvo::test
