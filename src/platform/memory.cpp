// The process-wide memory service: the system's, or a test's while one is installed.
#include "platform/memory.h"

#include "platform/native_services.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<MemoryService> g_memory_override;

}  // namespace

MemoryService& memory_service() {
    return g_memory_override.or_else(native::memory_service);
}

void set_memory_service_for_testing(MemoryService* service) {
    g_memory_override.install(service);
}

}  // namespace brenvo
