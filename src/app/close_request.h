#pragma once
// A close request from the window manager (Alt+F4, the taskbar's close, the
// window menu) must not destroy the frameless main window behind the
// program's back: it goes through the close button's rule instead (to the
// tray, or quit). Closes the program makes itself are let through.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace brenvo {

class CloseRequestFilter : public QObject {
    Q_OBJECT
public:
    // Installs itself on `window`; `close_window` is the close button's handler.
    CloseRequestFilter(QWindow* window, std::function<void()> close_window, QObject* parent = nullptr);
    ~CloseRequestFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    std::function<void()> close_window_;
};

}  // namespace brenvo
