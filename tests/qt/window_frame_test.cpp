// The window frame as drawn offscreen: every box of the title bar, the body
// and the navigation list at the minimum size and maximised, the rounded
// corners over whatever the content paints, the header row's cells and the
// stock widgets' palette.
#include <gtest/gtest.h>

#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "theme/app_look.h"
#include "theme/theme.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::pump_until;

class WindowFrameQml : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        set_nav_rows(7);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
        resize(900, 660);
    }
    void TearDown() override {
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
    }

    void set_nav_rows(int n) {
        std::vector<rows::NavItem> nav;
        for (int i = 0; i < n; ++i) nav.push_back({"overview", "页面", "说明", i % 5, i == 0});
        mw.set_nav_items(nav);
    }
    void resize(int w, int h) {
        window->resize(w, h);
        settle();
    }
    // Lets bindings, layouts and polish run.
    void settle() {
        pump_until([] { return false; }, 30);
        window->contentItem()->polish();
        QCoreApplication::processEvents();
    }
    QQuickItem* item(const char* name) {
        QQuickItem* it = test::find_item(window->contentItem(), QString::fromLatin1(name));
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    // An item's box in window coordinates.
    QRectF box(const char* name) {
        QQuickItem* it = item(name);
        if (!it) return {};
        return QRectF(it->mapToScene(QPointF(0, 0)), QSizeF(it->width(), it->height()));
    }
    // An item's box relative to another item.
    QRectF box_in(const char* name, const char* frame) {
        QQuickItem* it = item(name);
        QQuickItem* f = item(frame);
        if (!it || !f) return {};
        return QRectF(it->mapToItem(f, QPointF(0, 0)), QSizeF(it->width(), it->height()));
    }
    // The navigation header's height by its rule: the logo's 42 px or its
    // text column (two lines 2 px apart), whichever is taller.
    qreal nav_header_height() {
        QQuickItem* title = item("nav_title");
        QQuickItem* subtitle = item("nav_subtitle");
        if (!title || !subtitle) return 0;
        return std::max<qreal>(42, title->height() + 2 + subtitle->height());
    }
    QColor theme(const char* name) { return ThemeGlobal::instance()->color(name); }
    QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    QQmlComponent* component(const QByteArray& qml) {
        auto* c = new QQmlComponent(engine.get(), engine.get());
        c->setData("import QtQuick\nimport QtQuick.Layouts\n" + qml,
                   QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        EXPECT_TRUE(c->isReady()) << c->errorString().toStdString();
        return c;
    }

    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(WindowFrameQml, BoxesAtTheMinimumSizeAndMaximised) {
    // The list starts below the header, which is as tall as its taller cell.
    const qreal below = nav_header_height() - 42;
    struct Box {
        const char* name;
        QRectF at_minimum;  // 900 x 660, not maximised
        QRectF maximised;   // 900 x 660, maximised
    };
    const Box boxes[] = {
        {"title_group", {0, 0, 674, 36}, {0, 0, 674, 36}},
        {"settings_button", {674, 0, 38, 36}, {674, 0, 38, 36}},
        {"help_button", {712, 0, 38, 36}, {712, 0, 38, 36}},
        {"title_divider", {750, 0, 12, 36}, {750, 0, 12, 36}},
        {"minimize_button", {762, 0, 46, 36}, {762, 0, 46, 36}},
        {"maximize_button", {808, 0, 46, 36}, {808, 0, 46, 36}},
        {"close_button", {854, 0, 46, 36}, {854, 0, 46, 36}},
        {"title_logo", {14, 9, 18, 18}, {14, 9, 18, 18}},
        {"sidebar", {12, 48, 232, 600}, {8, 44, 232, 608}},
        {"main_panel", {258, 48, 630, 600}, {254, 44, 638, 608}},
        // As tall as its parts (height -1: not checked here).
        {"header_row", {272, 62, 602, -1}, {268, 58, 610, -1}},
        {"nav_scroll", {30, 141 + below, 196, 489 - below}, {26, 137 + below, 196, 497 - below}},
    };
    for (bool maximised : {false, true}) {
        mw.set_window_maximized(maximised);
        settle();
        for (const Box& b : boxes) {
            QRectF want = maximised ? b.maximised : b.at_minimum;
            if (want.height() < 0) want.setHeight(box(b.name).height());
            EXPECT_EQ(box(b.name), want) << b.name << (maximised ? " maximised" : "");
        }
        // The page area takes the rest of the main panel, 14 px in on three
        // sides and 12 px below the header row.
        const QRectF panel = box("main_panel");
        const QRectF page = box("page_host_slot");
        const QRectF header = box("header_row");
        EXPECT_EQ(page.left(), panel.left() + 14);
        EXPECT_EQ(page.width(), panel.width() - 28);
        EXPECT_EQ(page.top(), header.bottom() + 12);
        EXPECT_EQ(page.bottom(), panel.bottom() - 14);
        EXPECT_EQ(box("page_host"), page) << "the host fills its slot";
        EXPECT_EQ(window->property("main_panel_origin").toPointF(), panel.topLeft());
        EXPECT_EQ(item("outer_surface")->property("radius").toReal(), maximised ? 0 : 14);
        EXPECT_EQ(item("sidebar")->property("radius").toReal(), maximised ? 0 : 22);
        EXPECT_EQ(item("main_panel")->property("radius").toReal(), maximised ? 0 : 22);
    }
    resize(1200, 800);
    mw.set_window_maximized(false);
    settle();
    EXPECT_EQ(window->property("main_panel_origin").toPointF(), QPointF(258, 48)) << "whatever the size";
    EXPECT_EQ(box("main_panel"), QRectF(258, 48, 930, 740));
    EXPECT_EQ(box("close_button"), QRectF(1154, 0, 46, 36));
}

TEST_F(WindowFrameQml, ResizeBandsAlongEveryEdgeAndCorner) {
    struct Band {
        int edges;
        QRectF at;
        Qt::CursorShape cursor;
    };
    const Band bands[] = {
        {Qt::LeftEdge, {0, 6, 6, 648}, Qt::SizeHorCursor},
        {Qt::RightEdge, {894, 6, 6, 648}, Qt::SizeHorCursor},
        {Qt::TopEdge, {6, 0, 888, 6}, Qt::SizeVerCursor},
        {Qt::BottomEdge, {6, 654, 888, 6}, Qt::SizeVerCursor},
        {Qt::LeftEdge | Qt::TopEdge, {0, 0, 6, 6}, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::BottomEdge, {894, 654, 6, 6}, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::TopEdge, {894, 0, 6, 6}, Qt::SizeBDiagCursor},
        {Qt::LeftEdge | Qt::BottomEdge, {0, 654, 6, 6}, Qt::SizeBDiagCursor},
    };
    for (const Band& b : bands) {
        const std::string name = "resize_edge_" + std::to_string(b.edges);
        QQuickItem* band = item(name.c_str());
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(box(name.c_str()), b.at) << name;
        EXPECT_EQ(band->cursor().shape(), b.cursor) << name;
        EXPECT_TRUE(band->isVisible() && band->property("enabled").toBool()) << name;
    }
    mw.set_window_maximized(true);
    settle();
    for (const Band& b : bands) {
        const std::string name = "resize_edge_" + std::to_string(b.edges);
        QQuickItem* band = item(name.c_str());
        EXPECT_FALSE(band->isVisible() || band->property("enabled").toBool())
            << name << ": no resize border while maximised";
    }
}

// The header is as tall as its taller cell: the 42 px logo, or the two text
// lines where the font's lines are taller (the program's CJK font draws them
// in 47 px); the list moves down by the difference.
TEST_F(WindowFrameQml, NavigationListRowsAndScrolling) {
    const qreal header = nav_header_height();
    EXPECT_EQ(box("nav_header"), QRectF(30, 66, 196, header));
    EXPECT_EQ(box("nav_separator"), QRectF(30, 66 + header + 16, 196, 1));
    for (int i = 0; i < 7; ++i) {
        const std::string name = "nav_row_" + std::to_string(i);
        EXPECT_EQ(box(name.c_str()), QRectF(30, 66 + header + 33 + 68 * i, 192, 60)) << name;
    }
    auto vertical_bar_shown = [&] {
        QQuickItem* bar = test::vertical_scroll_bar(item("nav_scroll"));
        if (!bar) ADD_FAILURE() << "no vertical scroll bar";
        return test::scroll_bar_drawn(bar);
    };
    EXPECT_FALSE(vertical_bar_shown()) << "seven rows (468 px) fit in the list";
    set_nav_rows(8);
    settle();
    EXPECT_TRUE(vertical_bar_shown()) << "an eighth row (536 px) scrolls";
    set_nav_rows(0);
    settle();
    EXPECT_FALSE(vertical_bar_shown());
    EXPECT_EQ(box("nav_header"), QRectF(30, 66, 196, header)) << "an empty list keeps the header";
}

TEST_F(WindowFrameQml, CornersStayRoundOverWhatTheContentPaints) {
    // Paint the whole of both panels red from inside, as content could.
    QQmlComponent* fill = component("Rectangle { color: '#ff0000'; anchors.fill: parent }");
    std::vector<std::unique_ptr<QObject>> probes;
    for (const char* panel : {"sidebar", "main_panel"}) {
        QObject* probe = fill->beginCreate(engine->rootContext());
        ASSERT_NE(probe, nullptr);
        qobject_cast<QQuickItem*>(probe)->setParentItem(item(panel));
        fill->completeCreate();
        probes.emplace_back(probe);
    }
    settle();
    const QColor outside = theme("window_background");
    const QColor edge = theme("border");
    const QColor red(0xff, 0, 0);
    auto same = [](const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); };

    QImage image = window->grabWindow();
    ASSERT_EQ(image.size(), QSize(900, 660));
    // The window's top corners: outside the 14 px radius the title bar does not show.
    for (QPoint p :
         {QPoint(0, 0), QPoint(2, 2), QPoint(899, 0), QPoint(897, 2), QPoint(0, 659), QPoint(899, 659)})
        EXPECT_TRUE(same(pixel(image, p.x(), p.y()), outside)) << p.x() << "," << p.y();
    EXPECT_TRUE(same(pixel(image, 60, 2), theme("panel"))) << "the title bar itself";
    // The panels' corners, outside their 22 px radius, and their border over the content.
    struct Spot {
        QPoint at;
        QColor want;
    };
    const Spot spots[] = {
        {{12, 48}, outside},   {{14, 50}, outside},  {{243, 48}, outside}, {{12, 647}, outside},
        {{243, 647}, outside}, {{258, 48}, outside}, {{887, 48}, outside}, {{887, 647}, outside},
        {{12, 300}, edge},     {{243, 300}, edge},   {{500, 48}, edge},    {{887, 300}, edge},
        {{120, 300}, red},     {{500, 300}, red},    {{60, 49}, red},
    };
    for (const Spot& s : spots)
        EXPECT_TRUE(same(pixel(image, s.at.x(), s.at.y()), s.want))
            << s.at.x() << "," << s.at.y() << " is " << pixel(image, s.at.x(), s.at.y()).name().toStdString();

    // Maximised, every corner is square.
    mw.set_window_maximized(true);
    settle();
    image = window->grabWindow();
    EXPECT_TRUE(same(pixel(image, 0, 0), theme("panel")));
    EXPECT_TRUE(same(pixel(image, 9, 45), red)) << "the sidebar's corner, just inside its border";
    EXPECT_TRUE(same(pixel(image, 8, 44), edge));
}

TEST_F(WindowFrameQml, StockWidgetsFollowTheThemeWithThePlatformAccent) {
    // A platform with a dark palette and an orange accent.
    const QPalette platform_before = QGuiApplication::palette();
    QPalette dark_platform(QColor(0x30, 0x30, 0x30));
    dark_platform.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark_platform.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark_platform.setColor(QPalette::Highlight, QColor(0xff, 0x88, 0x00));
    QGuiApplication::setPalette(dark_platform);
    engine.reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    window = test::load_main_window(*engine);
    ASSERT_NE(window, nullptr);

    QObject* palette = window->property("palette").value<QObject*>();
    ASSERT_NE(palette, nullptr);
    // The stock scroll view of the navigation list draws with it.
    QObject* nav_palette = item("nav_scroll")->property("palette").value<QObject*>();
    ASSERT_NE(nav_palette, nullptr);
    // The theme's scheme, not the platform's: light fields in the light
    // theme, dark ones in the dark theme, the platform's accent in both.
    for (bool dark : {false, true, false}) {
        ThemeGlobal::instance()->set_dark(dark);
        const QPalette want = widget_palette(QColor(0xff, 0x88, 0x00), dark);
        if (dark) {
            EXPECT_LT(want.color(QPalette::Base).lightness(), 60);
            EXPECT_GT(want.color(QPalette::Text).lightness(), 200);
        } else {
            EXPECT_GT(want.color(QPalette::Window).lightness(), 200);
        }
        for (QObject* p : {palette, nav_palette}) {
            EXPECT_EQ(p->property("window").value<QColor>(), want.color(QPalette::Window)) << dark;
            EXPECT_EQ(p->property("base").value<QColor>(), want.color(QPalette::Base)) << dark;
            EXPECT_EQ(p->property("text").value<QColor>(), want.color(QPalette::Text)) << dark;
            EXPECT_EQ(p->property("highlight").value<QColor>(), QColor(0xff, 0x88, 0x00)) << dark;
        }
    }
    ThemeGlobal::instance()->set_dark(false);
    QGuiApplication::setPalette(platform_before);
}

// Header cells with the sizes the real parts will have: the slots give the
// row each part's own size and keep it at the row's top.
TEST_F(WindowFrameQml, HeaderRowPlacesItsCellsAtTheTop) {
    QQuickItem* frame = item("window_frame");
    ASSERT_NE(frame, nullptr);
    struct Part {
        const char* slot;
        QByteArray qml;
    };
    const Part parts[] = {
        {"header_title", "Item { objectName: 'p_title'; implicitWidth: 100; implicitHeight: 30 }"},
        {"back_bar", "Item { objectName: 'p_back'; Layout.preferredWidth: 40; Layout.preferredHeight: 40 }"},
        {"tool_header_status", "Item { objectName: 'p_status'; implicitWidth: 60; implicitHeight: 32 }"},
        {"network_view_strip", "Item { objectName: 'p_strip'; implicitWidth: 70; implicitHeight: 32 }"},
        {"page_header",
         "Item { objectName: 'p_subtitle'; implicitWidth: 300; implicitHeight: 17; Layout.fillWidth: true }"},
        {"network_task_indicator", "Item { objectName: 'p_ring'; implicitWidth: 52; implicitHeight: 52 }"},
        {"header_busy_indicator", "Item { objectName: 'p_busy'; implicitWidth: 80; implicitHeight: 32 }"},
        {"tool_page_toolbar", "Item { objectName: 'p_toolbar'; implicitWidth: 100; implicitHeight: 40 }"},
        {"refresh_button", "Item { objectName: 'p_refresh'; implicitWidth: 90; implicitHeight: 40 }"},
    };
    for (const Part& p : parts) frame->setProperty(p.slot, QVariant::fromValue(component(p.qml)));

    struct Case {
        const char* what;
        int page, tool, view;
        bool busy, task;
        double row_height;
        std::vector<std::pair<const char*, QRectF>> cells;  // relative to the header row
    };
    const Case cases[] = {
        {"ordinary page, busy",
         0,
         0,
         0,
         true,
         false,
         53,
         {{"p_title", {0, 0, 100, 30}},
          {"p_subtitle", {0, 36, -1, 17}},
          {"p_busy", {420, 0, 80, 32}},
          {"p_refresh", {512, 0, 90, 40}}}},
        {"cleanup tool page",
         2,
         1,
         0,
         false,
         false,
         40,
         {{"p_back", {0, 0, 40, 40}},
          {"p_title", {52, 0, 100, 30}},
          {"p_status", {162, 0, 60, 32}},
          {"p_toolbar", {502, 0, 100, 40}}}},
        {"network view with a task",
         5,
         0,
         1,
         true,
         true,
         55,
         {{"p_back", {0, 0, 40, 40}},
          {"p_title", {52, 0, 100, 30}},
          {"p_strip", {162, 0, 70, 32}},
          {"p_subtitle", {52, 38, -1, 17}},
          {"p_ring", {550, 0, 52, 52}}}},
    };
    for (const Case& c : cases) {
        mw.set_current_page(c.page);
        mw.set_cleanup_tool_index(c.tool);
        mw.set_network_view_index(c.view);
        mw.set_busy(c.busy);
        mw.set_network_info_loading(c.task);
        settle();
        EXPECT_EQ(item("header_row")->height(), c.row_height) << c.what;
        for (auto [name, want] : c.cells) {
            // The subtitle is as wide as the title column (width -1 here).
            if (want.width() < 0) want.setWidth(item("header_title_column")->width());
            EXPECT_EQ(box_in(name, "header_row"), want) << c.what << " " << name;
        }
        // The page area starts 12 px below the row, whatever its height.
        EXPECT_EQ(box_in(c.tool ? "cleanup_tools_host_slot" : "page_host_slot", "main_panel").top(),
                  14 + c.row_height + 12)
            << c.what;
    }
}

}  // namespace
}  // namespace brenvo::ui
