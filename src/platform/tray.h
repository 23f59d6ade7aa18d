#pragma once
// The notification-area icon. Its events arrive on whatever thread the
// facility uses and are only sent over a channel that the UI thread drains.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brenvo {

enum class TrayCommand : std::uint8_t { Show = 0, Quit = 1 };

class TrayChannel {
public:
    void send(TrayCommand c) {
        std::lock_guard<std::mutex> lock(mu_);
        queue_.push_back(c);
    }
    std::vector<TrayCommand> drain() {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<TrayCommand> out(queue_.begin(), queue_.end());
        queue_.clear();
        return out;
    }

private:
    std::mutex mu_;
    std::deque<TrayCommand> queue_;
};

struct TrayMenu {
    std::string tooltip;
    std::string show_label;  // first item
    std::string quit_label;  // last item, after a separator
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;  // destroying it removes it from the notification area
};

class TrayFacility {
public:
    virtual ~TrayFacility() = default;
    // A left click (on release) or a double click of the icon sends Show; the
    // two menu items send Show and Quit. Returns nullptr and fills `error`
    // when the icon cannot be created.
    virtual std::unique_ptr<TrayIcon> create(const TrayMenu& menu, std::shared_ptr<TrayChannel> channel,
                                             std::string* error) = 0;
};

}  // namespace brenvo
