#pragma once
// The tray icon through QSystemTrayIcon.
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <optional>

#include "platform/tray.h"

namespace brenvo {

// What an activation of the icon asks for: a left click (reported on release)
// and a double click show the window; the context menu's button, a middle
// click and anything else ask for nothing.
std::optional<TrayCommand> tray_activation_command(QSystemTrayIcon::ActivationReason reason);

// The icon with its two-item menu. Its activations and the menu items only
// send on the channel.
class QtTrayIcon : public TrayIcon {
public:
    QtTrayIcon(const TrayMenu& menu, const QIcon& icon, std::shared_ptr<TrayChannel> channel);
    ~QtTrayIcon() override;

    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }

private:
    std::shared_ptr<TrayChannel> channel_;
    QMenu menu_;
    QSystemTrayIcon icon_;
};

class QtTrayFacility : public TrayFacility {
public:
    explicit QtTrayFacility(QIcon icon) : icon_(std::move(icon)) {}
    std::unique_ptr<TrayIcon> create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                     std::string* error) override;

private:
    QIcon icon_;
};

}  // namespace brenvo
