// The process-wide memory service: the system's, or a test's while one is installed.
#include "platform/memory.h"

#include <atomic>

#include "platform/native_services.h"

namespace brenvo {
namespace {

std::atomic<MemoryService*> g_memory_override{nullptr};

}  // namespace

MemoryService& memory_service() {
    MemoryService* o = g_memory_override.load(std::memory_order_acquire);
    return o ? *o : native::memory_service();
}

void set_memory_service_for_testing(MemoryService* service) {
    g_memory_override.store(service, std::memory_order_release);
}

}  // namespace brenvo
