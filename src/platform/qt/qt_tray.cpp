#include "platform/qt/qt_tray.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <QAction>
#include <QImage>
#include <QPixmap>

#include "platform/os_error.h"

namespace brenvo {

std::optional<TrayCommand> tray_activation_command(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            return TrayCommand::Show;
        case QSystemTrayIcon::Context:
        case QSystemTrayIcon::MiddleClick:
        case QSystemTrayIcon::Unknown:
            break;
    }
    return std::nullopt;
}

QtTrayIcon::QtTrayIcon(const TrayMenu& menu, const QIcon& icon, std::shared_ptr<TrayChannel> channel)
    : channel_(std::move(channel)) {
    QAction* show = menu_.addAction(QString::fromStdString(menu.show_label));
    menu_.addSeparator();
    QAction* quit = menu_.addAction(QString::fromStdString(menu.quit_label));
    auto ch = channel_;
    QObject::connect(show, &QAction::triggered, [ch] { ch->send(TrayCommand::Show); });
    QObject::connect(quit, &QAction::triggered, [ch] { ch->send(TrayCommand::Quit); });
    icon_.setIcon(icon);
    icon_.setToolTip(QString::fromStdString(menu.tooltip));
    icon_.setContextMenu(&menu_);
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [ch](QSystemTrayIcon::ActivationReason r) {
        if (auto command = tray_activation_command(r)) ch->send(*command);
    });
    icon_.show();
}

QtTrayIcon::~QtTrayIcon() {
    icon_.hide();
}

#ifdef _WIN32
QIcon program_icon_resource(std::string* error) {
    HICON handle = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    if (!handle) {
        if (error) *error = os_error_text(static_cast<int>(::GetLastError()));
        return {};
    }
    const QImage image = QImage::fromHICON(handle);
    ::DestroyIcon(handle);
    if (image.isNull()) {
        if (error) *error = "图标为空";
        return {};
    }
    return QIcon(QPixmap::fromImage(image));
}
#endif

std::unique_ptr<TrayIcon> QtTrayFacility::create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                                 std::string* error) {
    std::string why = "图标为空";
    const QIcon icon = load_ ? load_(&why) : QIcon();
    if (icon.isNull()) {
        if (error) *error = why;
        return nullptr;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (error) *error = "系统托盘不可用";
        return nullptr;
    }
    return std::make_unique<QtTrayIcon>(menu, icon, std::move(channel));
}

}  // namespace brenvo
