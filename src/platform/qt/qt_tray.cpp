#include "platform/qt/qt_tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace brenvo {
namespace {

class QtTrayIcon : public TrayIcon {
public:
    QtTrayIcon(const TrayMenu& menu, const QIcon& icon, std::shared_ptr<TrayChannel> channel)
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
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                ch->send(TrayCommand::Show);
        });
        icon_.show();
    }
    ~QtTrayIcon() override { icon_.hide(); }

private:
    std::shared_ptr<TrayChannel> channel_;
    QMenu menu_;
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayIcon> QtTrayFacility::create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                                 std::string* error) {
    if (icon_.isNull()) {
        if (error) *error = "图标为空";
        return nullptr;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (error) *error = "系统托盘不可用";
        return nullptr;
    }
    return std::make_unique<QtTrayIcon>(menu, icon_, std::move(channel));
}

}  // namespace brenvo
