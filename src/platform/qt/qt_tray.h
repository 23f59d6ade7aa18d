#pragma once
// The tray icon through QSystemTrayIcon.
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>
#include <string>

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

// Makes the icon the tray shows, once the tray is created: a null icon, with
// the reason in `error`, when it cannot.
using TrayIconLoader = std::function<QIcon(std::string* error)>;

#ifdef _WIN32
// The program's own icon resource 1 at 32 x 32 pixels: the icon the shell
// shows for its file, its shortcuts and its Run entry.
QIcon program_icon_resource(std::string* error);
#endif

class QtTrayFacility : public TrayFacility {
public:
    explicit QtTrayFacility(TrayIconLoader load) : load_(std::move(load)) {}
    std::unique_ptr<TrayIcon> create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                     std::string* error) override;

private:
    TrayIconLoader load_;
};

}  // namespace brenvo
