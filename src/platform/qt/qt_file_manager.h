#pragma once
// The desktop's file manager over D-Bus: org.freedesktop.FileManager1's
// ShowItems opens the folder with the file selected. Desktops without such a
// service (or a bus) make show_item fail, and the caller opens the folder.
#include <QDBusConnection>
#include <optional>

#include "platform/shell.h"

namespace brenvo {

class DbusFileManager : public FileManager {
public:
    // The session's bus, connected on first use and only where a session bus
    // is announced (never one started just for this).
    DbusFileManager() = default;
    // `timeout_ms` bounds the one call, as it is made on the UI thread.
    explicit DbusFileManager(QDBusConnection bus, int timeout_ms = kTimeoutMs);
    bool show_item(const std::string& absolute_path) override;

private:
    static constexpr int kTimeoutMs = 3000;
    std::optional<QDBusConnection> bus_;
    int timeout_ms_ = kTimeoutMs;
};

}  // namespace brenvo
