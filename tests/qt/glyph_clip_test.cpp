// Glyphs of scrolled lists, judged on the window's pixels: a filled list is
// scrolled and the window grabbed; with the list's glyphs hidden the window
// must look the same everywhere outside the list's viewport, so no glyph
// draws over the title, the toolbar or the cards around the list. The
// pixels the window actually shows (its backing store, painted frame by
// frame as a person sees it) must equal a full repaint of the same scene,
// after scrolling and after switching to another page: no stale glyph.
// Only pixels are compared, whatever draws the glyphs.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <functional>
#include <string>
#include <vector>

#include "page_window.h"

namespace brenvo::ui {
namespace {

using test::pump_until;

std::vector<rows::CleanResultItem> junk(int n) {
    std::vector<rows::CleanResultItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"broom", "项目 " + std::to_string(i), "C:\\Temp\\" + std::to_string(i),
                       std::to_string(i + 1) + " 个文件", std::to_string(i + 1) + ".0 MB", i % 3, false});
    return out;
}

std::vector<rows::SoftwareEntry> many_programs(int n) {
    std::vector<rows::SoftwareEntry> out;
    for (int i = 0; i < n; ++i) {
        rows::SoftwareEntry e;
        e.name = "程序 " + std::to_string(i);
        e.version = "1." + std::to_string(i);
        e.publisher = "发布者 " + std::to_string(i);
        e.size_text = std::to_string(i) + " MB";
        e.install_date = "2024-01-0" + std::to_string(i % 9 + 1);
        e.location = "C:\\Programs\\P" + std::to_string(i);
        e.icon_name = "box";
        e.tone = i % 5;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<rows::DnsResolverRow> resolvers(int n) {
    std::vector<rows::DnsResolverRow> out;
    for (int i = 0; i < n; ++i) {
        rows::DnsResolverRow r;
        r.name = "解析服务 " + std::to_string(i);
        r.primary = "127.0.0." + std::to_string(i + 1);
        r.secondary = "127.0.1." + std::to_string(i + 1);
        r.icon = i % 2 ? "server" : "nodes";
        r.accent = i % 4;
        r.state = 2;
        r.can_apply = true;
        r.status_text = "正常";
        r.hint = "详情";
        r.latency_text = std::to_string(10 + i) + " ms";
        out.push_back(std::move(r));
    }
    return out;
}

bool is_a(const QObject* o, const char* class_prefix) {
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (QByteArray(m->className()).startsWith(class_prefix)) return true;
    return false;
}

void collect_icons(QQuickItem* root, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : root->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("AppIcon")) out.push_back(child);
        collect_icons(child, out);
    }
}

// The flickable the rows move in: their viewport on screen.
QQuickItem* scroller_of(QQuickItem* row) {
    for (QQuickItem* p = row ? row->parentItem() : nullptr; p; p = p->parentItem())
        if (is_a(p, "QQuickFlickable")) return p;
    return nullptr;
}

struct Case {
    const char* what;
    std::function<void(MainWindow&)> open;
    const char* first_row;
};

class GlyphClip : public test::PageWindowTest {
protected:
    // Repaints what changed, as the window does for a person, and waits for
    // that frame to reach the backing store.
    void next_frame() {
        bool swapped = false;
        auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        window->update();
        EXPECT_TRUE(pump_until([&] { return swapped; }));
        QObject::disconnect(c);
    }
    // What the window shows now, without repainting anything.
    QImage shown() const {
        return QGuiApplication::primaryScreen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // A full repaint of the scene as it stands. A grab alone repaints only
    // what the renderer counts as changed; a new size gives the window a new
    // backing store that is painted whole (so the width goes there and back).
    QImage repainted() const {
        const QSize size = window->size();
        window->resize(size + QSize(1, 0));
        window->grabWindow();
        window->resize(size);
        window->grabWindow();
        return window->grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    // Scrolls `scroller` through `steps` frames of its own, as a wheel does,
    // to `range` * k / steps; then the frames shown must equal a full
    // repaint, and hiding `drawn` must change nothing outside `inside`.
    void expect_clean_scroll(QQuickItem* scroller, qreal range, int steps, const QRect& inside,
                             const std::vector<QQuickItem*>& drawn, const std::string& what) {
        for (int step = 1; step <= steps; ++step) {
            scroller->setProperty("contentY", range * step / (steps + 1));
            next_frame();
        }
        next_frame();
        const QImage after_scroll = shown();
        const QImage full = repainted();
        EXPECT_EQ(where(differ_outside(after_scroll, full, QRect())), "none")
            << what << ": pixels the scrolled frames left behind";
        for (QQuickItem* d : drawn) d->setVisible(false);
        const QImage without = repainted();
        for (QQuickItem* d : drawn) d->setVisible(true);
        EXPECT_EQ(where(differ_outside(full, without, inside)), "none")
            << what << ": pixels drawn outside the viewport (" << inside.x() << "," << inside.y() << " "
            << inside.width() << "x" << inside.height() << ")";
    }
    // Pixels where `a` and `b` differ, outside `keep` (scene coordinates).
    static std::vector<QPoint> differ_outside(const QImage& a, const QImage& b, const QRect& keep) {
        std::vector<QPoint> out;
        if (a.size() != b.size()) return {QPoint(-1, -1)};
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!keep.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) out.push_back({x, y});
        return out;
    }
    static std::string where(const std::vector<QPoint>& points) {
        if (points.empty()) return "none";
        QRect box(points.front(), QSize(1, 1));
        for (const QPoint& p : points) box |= QRect(p, QSize(1, 1));
        return std::to_string(points.size()) + " px within (" + std::to_string(box.x()) + "," +
               std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" +
               std::to_string(box.height()) + ")";
    }
};

TEST_F(GlyphClip, ScrolledListsKeepTheirGlyphsInsideAndLeaveNoneBehind) {
    const Case cases[] = {
        {"junk results",
         [](MainWindow& m) {
             m.set_junk_rows(junk(40));
             m.set_current_page(2);
             m.set_cleanup_tool_index(1);
         },
         "result_rows"},
        {"software list",
         [](MainWindow& m) {
             m.set_software_rows(many_programs(40));
             m.set_current_page(3);
         },
         "software_row_0"},
        {"DNS table",
         [](MainWindow& m) {
             m.set_dns_rows(resolvers(24));
             m.set_current_page(5);
             m.set_network_view_index(3);
         },
         "dns_row_0"},
    };
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (dark ? " (dark)" : " (light)");
            mw.set_cleanup_tool_index(0);
            mw.set_network_view_index(0);
            mw.set_current_page(0);
            window->resize(1000, 700);
            settle();
            c.open(mw);
            settle();
            QQuickItem* first = item(c.first_row);
            if (first && first->inherits("QQuickListView")) first = test::list_row(first, 0);
            ASSERT_NE(first, nullptr) << what;
            QQuickItem* scroller = scroller_of(first);
            ASSERT_NE(scroller, nullptr) << what;
            const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
            const qreal range = scroller->property("contentHeight").toReal() - scroller->height();
            ASSERT_GT(range, 200) << what << ": the list must be long enough to scroll";

            // The viewport itself may differ (a repaint is a repaint); around it nothing may.
            std::vector<QQuickItem*> icons;
            collect_icons(scroller, icons);
            ASSERT_FALSE(icons.empty()) << what;
            expect_clean_scroll(scroller, range, 4, view.toAlignedRect(), icons, what + ", glyphs");

            // Scroll again and leave the page by frames of their own: nothing
            // of its glyphs stays on the next page.
            scroller->setProperty("contentY", range / 3);
            next_frame();
            mw.set_cleanup_tool_index(0);
            mw.set_network_view_index(0);
            mw.set_current_page(6);
            next_frame();
            next_frame();
            const QImage after_switch = shown();
            EXPECT_EQ(where(differ_outside(after_switch, repainted(), QRect())), "none")
                << what << ": stale pixels after switching to the log page";
        }
    }
}

// The speed dial scrolls with the page host in the smallest window: the
// frames a person sees while scrolling equal a full repaint, and with the
// dial hidden the window looks the same everywhere outside the page's
// viewport, so no tick, arc or needle draws over the header above it.
TEST_F(GlyphClip, ScrolledSpeedDialStaysInsideThePage) {
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        const std::string what = dark ? "dark" : "light";
        mw.set_speed_test_done(true);
        mw.set_speed_gauge_target(93.4f);
        mw.set_speed_test_summary("下载 93.4 Mbps。\n延迟 18.2 ms。\n抖动 2.1 ms。\nDNS 解析 21 ms。");
        mw.set_network_view_index(4);
        show_page(5, 900, 660);
        QQuickItem* dial = item("dial");
        ASSERT_NE(dial, nullptr);
        QQuickItem* scroller = scroller_of(dial);
        ASSERT_NE(scroller, nullptr);
        const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const qreal range = scroller->property("contentHeight").toReal() - scroller->height();
        ASSERT_GT(range, 100) << what << ": the page must scroll in the smallest window";
        // To the end of the page: 4 of 5 steps, then the last.
        expect_clean_scroll(scroller, range * 5 / 4, 4, view.toAlignedRect(), {dial}, what + ", dial");
        scroller->setProperty("contentY", 0);
        settle();
    }
}

}  // namespace
}  // namespace brenvo::ui
