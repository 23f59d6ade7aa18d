#pragma once
// The seam through which a process-wide service is replaced: a test's
// stand-in (or one the windowed start-up provides) while it is installed, the
// default otherwise. Installing and reading are atomic, so a worker asking for
// the service while a test installs another gets one or the other. Whoever
// installs a service keeps it alive until it installs nullptr again.
#include <atomic>

namespace brenvo {

template <class Service>
class ServiceSlot {
public:
    constexpr ServiceSlot() = default;
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    void install(Service* service) { installed_.store(service, std::memory_order_release); }
    Service* installed() const { return installed_.load(std::memory_order_acquire); }
    // The installed service, or the one `fallback()` returns, which is called
    // only when none is installed (the system's own may be made on first use).
    template <class Fallback>
    Service& or_else(Fallback&& fallback) const {
        Service* service = installed();
        return service ? *service : fallback();
    }

private:
    std::atomic<Service*> installed_{nullptr};
};

}  // namespace brenvo
