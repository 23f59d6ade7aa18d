#pragma once
// The tray icon through QSystemTrayIcon.
#include <QIcon>

#include "platform/tray.h"

namespace brenvo {

class QtTrayFacility : public TrayFacility {
public:
    explicit QtTrayFacility(QIcon icon) : icon_(std::move(icon)) {}
    std::unique_ptr<TrayIcon> create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                     std::string* error) override;

private:
    QIcon icon_;
};

}  // namespace brenvo
