// The two page areas offscreen. The page host lays a page out by the page's
// own size constraints (also through the network page's view slot), keeps
// the content 32 px narrower than the view, scrolls exactly when the page's
// minimum height exceeds the view and asks for more software rows near the
// end. The cleanup tools host shows the tool of the index, hands it its
// measures and clips it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>

#include "qml_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::pump_until;

class PageHosts : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        mw.on_load_more_software([this] { ++load_more_calls; });
        engine = test::make_engine();
    }
    void TearDown() override {
        root.reset();
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
    }

    // A window holding `body`, shown and laid out.
    void show(const QString& body) {
        QStringList errors;
        root = test::create_qml(*engine,
                                "import QtQuick\nimport QtQuick.Layouts\nimport Brenvo\n"
                                "Window { width: 400; height: 300; visible: true; color: '#ffffff'\n" +
                                    body.toUtf8() + "\n}",
                                &errors);
        ASSERT_TRUE(root) << errors.join("\n").toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
    }
    void settle() {
        pump_until([] { return false; }, 20);
        QCoreApplication::processEvents();
    }
    // Whether `item` has been deleted, once deferred deletions have run.
    static bool gone(const QPointer<QQuickItem>& item) {
        return pump_until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return item.isNull();
        });
    }
    QQuickItem* item(const char* name) {
        return test::find_item(window->contentItem(), QString::fromLatin1(name));
    }
    QObject* flick() {
        QQuickItem* scroll = item("page_scroll");
        return scroll ? scroll->property("contentItem").value<QObject*>() : nullptr;
    }
    bool vertical_bar_shown() {
        QQuickItem* bar = test::vertical_scroll_bar(item("page_scroll"));
        if (!bar) ADD_FAILURE() << "no vertical scroll bar";
        return test::scroll_bar_drawn(bar);
    }

    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    int load_more_calls = 0;
};

// A page host filling a 400 x 300 window, the probe page in slot 3 and,
// through the network page's home view, in slot 5.
QString host_with_probe(const QString& probe_constraints, const QString& geometry = "anchors.fill: parent") {
    return QStringLiteral(
               "PageHost { objectName: 'host'; %2\n"
               "  pages: [null, null, null, probe, null, network, null] }\n"
               "Component { id: probe; Item { objectName: 'probe'; %1 } }\n"
               "Component { id: network; NetworkToolsPage { objectName: 'network'; home_view: probe } }")
        .arg(probe_constraints, geometry);
}

TEST_F(PageHosts, APageGetsItsPlaceFromItsOwnConstraints) {
    struct Case {
        const char* what;
        const char* constraints;
        double page_height;
        double content_height;
        bool scrolls;
    };
    const Case cases[] = {
        {"minimum above the view", "implicitHeight: 200; Layout.minimumHeight: 900", 900, 900, true},
        {"preferred below the implicit height",
         "implicitHeight: 2000; Layout.preferredHeight: 300; Layout.minimumHeight: 100", 300, 300, false},
        {"preferred taller than the view, minimum shorter", "implicitHeight: 500; Layout.minimumHeight: 100",
         300, 300, false},
        {"short page", "implicitHeight: 120", 120, 300, false},
        {"filling page", "implicitHeight: 120; Layout.fillHeight: true", 300, 300, false},
        {"filling page with a tall minimum", "Layout.fillHeight: true; Layout.minimumHeight: 700", 700, 700,
         true},
        {"page that asks for nothing", "", 0, 300, false},
    };
    for (const Case& c : cases) {
        show(host_with_probe(QString::fromLatin1(c.constraints)));
        for (int page : {3, 5}) {
            mw.set_current_page(page);
            settle();
            const std::string what = std::string(c.what) + (page == 5 ? " (network view)" : "");
            QQuickItem* probe = item("probe");
            ASSERT_NE(probe, nullptr) << what;
            EXPECT_EQ(probe->height(), c.page_height) << what;
            EXPECT_EQ(probe->mapToItem(item("page_content"), QPointF(0, 0)), QPointF(0, 0))
                << what << ": at the top";
            EXPECT_EQ(probe->width(), 368) << what << ": the content width";
            EXPECT_EQ(flick()->property("contentHeight").toReal(), c.content_height) << what;
            EXPECT_EQ(item("page_content")->height(), c.content_height) << what;
            EXPECT_EQ(vertical_bar_shown(), c.scrolls) << what;
            if (page == 5) {
                EXPECT_EQ(item("network")->height(), c.page_height)
                    << what << ": the page is its view's size";
            }
        }
        mw.set_current_page(0);
    }
}

// Each page keeps its own scroll offset: one shown for the first time opens
// at its top, whatever the page before it was scrolled to, and one shown
// again is where it was left, also a page whose rows are laid out only after
// it was made. The network page keeps one offset per view.
TEST_F(PageHosts, EachPageOpensAtItsOwnOffset) {
    show(
        QStringLiteral("PageHost { objectName: 'host'; anchors.fill: parent\n"
                       "  pages: [late, tall, null, null, tall, network, tall] }\n"
                       "Component { id: tall; Item { Layout.minimumHeight: 2000 } }\n"
                       "Component { id: late; Item { id: late_page; property real grown: 100\n"
                       "  Layout.minimumHeight: late_page.grown\n"
                       "  Component.onCompleted: Qt.callLater(() => late_page.grown = 2000) } }\n"
                       "Component { id: network; NetworkToolsPage { home_view: tall; dns_view: tall } }"));
    ASSERT_EQ(flick()->property("contentHeight").toReal(), 2000);
    struct Step {
        int page, view;
        double opens_at;
        double scroll_to;  // the user's scroll there, or -1
    };
    const Step steps[] = {
        {1, 0, 0, 900}, {4, 0, 0, 300},  {1, 0, 900, -1}, {5, 0, 0, -1},   {5, 3, 0, 600},  {6, 0, 0, -1},
        {5, 0, 0, -1},  {5, 3, 600, -1}, {0, 0, 0, 700},  {4, 0, 300, -1}, {0, 0, 700, -1}, {6, 0, 0, -1},
    };
    std::string path = "page 0";
    for (const Step& st : steps) {
        mw.set_current_page(st.page);
        mw.set_network_view_index(st.view);
        settle();
        path += " > " + std::to_string(st.page) + (st.page == 5 ? "/" + std::to_string(st.view) : "");
        ASSERT_EQ(flick()->property("contentHeight").toReal(), 2000) << path;
        EXPECT_EQ(flick()->property("contentY").toReal(), st.opens_at) << path;
        if (st.scroll_to >= 0) flick()->setProperty("contentY", st.scroll_to);
    }
}

TEST_F(PageHosts, ContentIs32PixelsNarrowerThanTheViewNeverNegative) {
    show(host_with_probe("implicitHeight: 100", "width: 400; height: 300"));
    mw.set_current_page(3);
    QQuickItem* host = item("host");
    ASSERT_NE(host, nullptr);
    struct Case {
        double host_width;
        double content_width;
    };
    for (const Case& c : {Case{400, 368}, Case{33, 1}, Case{32, 0}, Case{20, 0}}) {
        host->setWidth(c.host_width);
        settle();
        EXPECT_EQ(host->property("page_content_width").toReal(), c.content_width) << c.host_width;
        EXPECT_EQ(flick()->property("contentWidth").toReal(), c.content_width) << c.host_width;
        // The toolkit does not lay out an empty (0 px wide) content column.
        if (c.content_width > 0) {
            EXPECT_EQ(item("probe")->width(), c.content_width) << c.host_width;
        }
    }
}

TEST_F(PageHosts, PagesExistOnlyWhileTheirSlotIsShown) {
    show(host_with_probe("implicitHeight: 100"));
    mw.set_current_page(3);
    settle();
    QPointer<QQuickItem> first = item("probe");
    ASSERT_TRUE(first);
    for (int page : {7, -1, 0}) {
        mw.set_current_page(page);
        settle();
        EXPECT_EQ(item("probe"), nullptr) << page;
    }
    EXPECT_TRUE(gone(first)) << "the page is destroyed";
    mw.set_current_page(3);
    settle();
    EXPECT_NE(item("probe"), nullptr) << "created afresh";
}

TEST_F(PageHosts, LoadMoreFiresWithin120PixelsOfTheEndOnly) {
    show(host_with_probe("Layout.minimumHeight: 2000"));
    QObject* timer = item("host")->findChild<QObject*>(QStringLiteral("load_more_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->property("interval").toInt(), 200);
    EXPECT_TRUE(timer->property("repeat").toBool());

    // When it runs: the software page, more rows to come, none being added.
    struct Run {
        int page;
        bool has_more, loading_more, runs;
    };
    for (const Run& r : {Run{3, true, false, true}, Run{3, true, true, false}, Run{3, false, false, false},
                         Run{0, true, false, false}, Run{6, true, false, false}}) {
        mw.set_current_page(r.page);
        mw.set_software_has_more(r.has_more);
        mw.set_software_loading_more(r.loading_more);
        EXPECT_EQ(timer->property("running").toBool(), r.runs)
            << "page " << r.page << " has_more " << r.has_more << " loading_more " << r.loading_more;
    }

    // What a tick does, by the distance from the view's bottom to the content's end.
    mw.set_current_page(3);
    mw.set_software_has_more(true);
    mw.set_software_loading_more(false);
    settle();
    ASSERT_EQ(flick()->property("contentHeight").toReal(), 2000);
    ASSERT_EQ(flick()->property("height").toReal(), 300);
    struct Tick {
        double distance;
        bool fires;
    };
    for (const Tick& t :
         {Tick{121, false}, Tick{120, true}, Tick{0, true}, Tick{1700, false}, Tick{119.5, true}}) {
        flick()->setProperty("contentY", 2000 - 300 - t.distance);
        load_more_calls = 0;
        QMetaObject::invokeMethod(timer, "triggered");
        EXPECT_EQ(load_more_calls, t.fires ? 1 : 0) << "distance " << t.distance;
    }
}

TEST_F(PageHosts, AShortSoftwareListAsksAgainOnEveryTick) {
    show(host_with_probe("implicitHeight: 100"));
    mw.set_current_page(3);
    mw.set_software_has_more(true);
    settle();
    QObject* timer = item("host")->findChild<QObject*>(QStringLiteral("load_more_timer"));
    ASSERT_NE(timer, nullptr);
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(timer, "triggered");
    EXPECT_EQ(load_more_calls, 3) << "the timer does not wait for the new rows";
}

// A cleanup tools host of 500 x 400 whose six tools are probes.
QString tools_host_with_probes() {
    QString body = QStringLiteral(
        "CleanupToolsHost { objectName: 'tools'; x: 0; y: 0; width: 500; height: 400\n"
        "  pages: [t1, t2, t3, t4, t5, t6] }\n");
    for (int i = 1; i <= 6; ++i)
        body += QStringLiteral(
                    "Component { id: t%1; Item { objectName: 'tool_%1'; property Item host: null } }\n")
                    .arg(i);
    return body;
}

TEST_F(PageHosts, ToolsHostShowsTheToolOfTheIndexAtItsFullSize) {
    show(tools_host_with_probes());
    QQuickItem* host = item("tools");
    ASSERT_NE(host, nullptr);
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, -1}) {
        mw.set_cleanup_tool_index(index);
        settle();
        for (int tool = 1; tool <= 6; ++tool) {
            const std::string name = "tool_" + std::to_string(tool);
            QQuickItem* page = item(name.c_str());
            EXPECT_EQ(page != nullptr, tool == index) << "index " << index << " " << name;
            if (!page) continue;
            EXPECT_EQ(page->property("host").value<QObject*>(), host) << name << " is handed its host";
            EXPECT_EQ(QRectF(page->mapToItem(host, QPointF(0, 0)), QSizeF(page->width(), page->height())),
                      QRectF(0, 0, 500, 400))
                << name;
        }
    }
    mw.set_cleanup_tool_index(5);
    settle();
    QPointer<QQuickItem> duplicates = item("tool_5");
    ASSERT_TRUE(duplicates);
    mw.set_cleanup_tool_index(6);
    settle();
    EXPECT_TRUE(gone(duplicates)) << "the old tool page goes";
    EXPECT_NE(item("tool_6"), nullptr);
}

TEST_F(PageHosts, EveryToolPageFillsTheHost) {
    show("CleanupToolsHost { objectName: 'tools'; width: 500; height: 400 }");
    for (int index = 1; index <= 6; ++index) {
        mw.set_cleanup_tool_index(index);
        settle();
        EXPECT_EQ(item("tool_page_placeholder"), nullptr) << index;
        QQuickItem* slot = item(("tool_slot_" + std::to_string(index)).c_str());
        ASSERT_NE(slot, nullptr) << index;
        auto* page = slot->property("item").value<QQuickItem*>();
        ASSERT_NE(page, nullptr) << index;
        EXPECT_EQ(page->size(), QSizeF(500, 400)) << index;
    }
}

TEST_F(PageHosts, ToolsHostMeasures) {
    show(tools_host_with_probes());
    QQuickItem* host = item("tools");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->property("available_width").toReal(), 500);
    EXPECT_EQ(host->property("available_height").toReal(), 400);
    EXPECT_EQ(host->property("strip_height").toReal(), 56);
    host->setSize(QSizeF(320, 90));
    EXPECT_EQ(host->property("available_width").toReal(), 320) << "the measures follow the host";
    EXPECT_EQ(host->property("available_height").toReal(), 90);
    struct Case {
        bool scan, clean;
        double band, reserve;
    };
    for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 88, 100}, Case{false, true, 76, 88},
                          Case{true, true, 88, 100}}) {
        mw.set_scan_running(c.scan);
        mw.set_clean_running(c.clean);
        EXPECT_EQ(host->property("progress_band_height").toReal(), c.band) << c.scan << c.clean;
        EXPECT_EQ(host->property("progress_band_reserve").toReal(), c.reserve) << c.scan << c.clean;
    }
}

TEST_F(PageHosts, ToolsHostClipsWhatAToolDrawsOutsideIt) {
    show(
        "CleanupToolsHost { objectName: 'tools'; x: 100; y: 100; width: 200; height: 100\n"
        "  pages: [wide, wide, wide, wide, wide, wide] }\n"
        "Component { id: wide; Item { Rectangle { x: -80; y: -80; width: 360; height: 260; color: '#ff0000' "
        "} } }");
    mw.set_cleanup_tool_index(1);
    settle();
    const QImage image = window->grabWindow();
    EXPECT_EQ(image.pixelColor(150, 150).rgb(), QColor(0xff, 0, 0).rgb()) << "inside the host";
    for (QPoint outside : {QPoint(50, 150), QPoint(150, 50), QPoint(350, 150), QPoint(150, 250)})
        EXPECT_EQ(image.pixelColor(outside).rgb(), QColor(0xff, 0xff, 0xff).rgb())
            << outside.x() << "," << outside.y();
}

}  // namespace
}  // namespace brenvo::ui
