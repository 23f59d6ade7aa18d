#include "app/close_request.h"

#include <QCloseEvent>

namespace brenvo {

CloseRequestFilter::CloseRequestFilter(QWindow* window, std::function<void()> close_window, QObject* parent)
    : QObject(parent), window_(window), close_window_(std::move(close_window)) {
    if (window) window->installEventFilter(this);
}

CloseRequestFilter::~CloseRequestFilter() {
    if (window_) window_->removeEventFilter(this);
}

bool CloseRequestFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only a request from outside the program arrives spontaneously.
    if (watched != window_ || event->type() != QEvent::Close || !event->spontaneous()) return false;
    event->ignore();
    if (close_window_) close_window_();
    return true;
}

}  // namespace brenvo
