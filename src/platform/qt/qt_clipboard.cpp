#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brenvo {

std::optional<std::string> QtClipboard::set_text(const std::string& utf8) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return std::string("剪贴板不可用");
    cb->setText(QString::fromStdString(utf8));
    return std::nullopt;
}

}  // namespace brenvo
