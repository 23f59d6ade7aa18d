#pragma once
// Helpers for the Qt tests: QML loading with the module's import path,
// warning capture and event pumping without sleeping.
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace brenvo::test {

// Collects every warning (QML or Qt) while alive.
class WarningCollector {
public:
    WarningCollector();
    ~WarningCollector();
    QStringList warnings() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    QtMessageHandler previous_ = nullptr;
};

// Runs queued events until `done` holds or `max_ms` of wall time passed.
// Returns whether `done` held. Only for posts and queued calls, never for
// timers a test could drive on virtual time.
bool pump_until(const std::function<bool()>& done, int max_ms = 2000);

// A QML engine set up as the program sets up its own (no network access).
std::unique_ptr<QQmlEngine> make_engine();

// Loads the program's root QML into `engine` (offline, as the program does),
// shows the window and waits until it is exposed and what the window makes
// after its first frame is there; nullptr when it did not load.
QQuickWindow* load_main_window(QQmlApplicationEngine& engine);
// Waits until the shown root window has handed over its first frame and made
// the parts it makes after it (its overlay layers and resize border).
bool wait_for_first_frame(QQuickWindow* window);
// The visual child (or `root` itself) with that objectName, depth first.
QQuickItem* find_item(QQuickItem* root, const QString& name);
// The same under `under`, or nullptr when `under` is.
QQuickItem* child_item(QQuickItem* under, const char* name);
// Row `i` of the list view `list`. A row that has not been made (it lies
// beyond the part in view) is scrolled just into view first; nullptr without
// the list or the row.
QQuickItem* list_row(QQuickItem* list, int i);
// The rows a scroll view shows, as a person sees them after layout: the
// visible children of `flickable`'s content that carry a row number
// ("row_index", or a list delegate's "index") and lie at least partly in the
// view, and how many of the view's pixel lines they cover.
struct ShownRows {
    std::set<int> rows;
    double covered = 0;
};
ShownRows shown_rows(QQuickItem* flickable);
// The same for the given rows, wherever they sit inside the flickable's
// content (the rows of a page in the page host).
ShownRows shown_rows(QQuickItem* flickable, const std::vector<QQuickItem*>& rows);
// Moves a flickable's content to `offset` past its top (its origin, which a
// list view moves when rows are removed above the part in view), held within
// its ends as a scroll bar holds it; `offset` < 0 goes to the end.
void scroll_to(QQuickItem* flickable, double offset);
// An item's "text" property; empty without an item.
QString text_of(const QQuickItem* item);
// A left click at the middle of `item`, as a person would make it.
void click_centre(QQuickWindow* window, QQuickItem* item);

// The vertical scroll bar a scroll view lays over itself (one of its
// children), or nullptr.
QQuickItem* vertical_scroll_bar(QQuickItem* scroll_view);
// Whether a person sees the bar with the wheel at rest: it is there, its
// content is taller than the view, and its handle is drawn, not faded out.
bool scroll_bar_drawn(QQuickItem* bar);

// A card that shows one text property of the window: `write` sets the
// property, `shown` reads the card's text back.
struct BoundCard {
    std::string name;
    std::function<void(const std::string&)> write;
    std::function<QString()> shown;
};
// The `write` of a card whose property has the setter `set` on `port`.
template <class Port>
std::function<void(const std::string&)> writer(Port& port, void (Port::*set)(std::string)) {
    return [&port, set](const std::string& v) { (port.*set)(v); };
}
// Gives each card's property a value of its own (naming the card), then reads
// every card back, so a card bound to another card's property shows a value
// that is not its own.
void expect_each_card_shows_its_own(const std::vector<BoundCard>& cards, const std::function<void()>& settle);

// Creates an object from inline QML; nullptr (with the errors in `errors`) on failure.
std::unique_ptr<QObject> create_qml(QQmlEngine& engine, const QByteArray& qml, QStringList* errors = nullptr);

// The one font the widget tests measure with: the CJK family the program
// ships with, set as the application font. Returns the family Qt resolved,
// so a test can refuse to run on a machine that substitutes another.
QString pin_cjk_font();
// The pinned font at a pixel size and weight, as a Text item with that
// size would use it.
QFont test_font(int pixel_size, int weight = QFont::Normal);

// A shown, exposed window whose content is inline QML (items using the
// module's types); `item()` finds a visual child by objectName.
class SceneWindow {
public:
    SceneWindow(QQmlEngine& engine, const QByteArray& body, int width = 640, int height = 480);
    ~SceneWindow();
    bool ok() const { return window_ != nullptr; }
    QString errors() const { return errors_.join('\n'); }
    QQuickWindow* window() const { return window_; }
    QQuickItem* item(const QString& name) const;
    // Lets layouts and loaders catch up with property changes, as the next
    // frame would: runs queued events and renders one frame.
    void settle() const;
    // Pointer helpers at an item's centre (or at `local` inside it).
    void hover(QQuickItem* item) const;
    void hover(QQuickItem* item, QPointF local) const;
    void press(QQuickItem* item) const;
    void release(QQuickItem* item) const;
    void click(QQuickItem* item) const;
    void click(QQuickItem* item, QPointF local) const;
    // Moves the pointer out of the window.
    void leave() const;
    // Ends a press off every widget, so it completes no click.
    void release_off() const;
    QImage grab() const;

private:
    QPoint scene_point(QQuickItem* item, QPointF local) const;
    std::unique_ptr<QObject> root_;
    QQuickWindow* window_ = nullptr;
    QStringList errors_;
};

}  // namespace brenvo::test

// Readable failures for the Qt value types the tests compare.
inline void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSizeF& s, std::ostream* os) {
    *os << s.width() << " x " << s.height();
}
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << c.name(QColor::HexArgb).toStdString();
}
