#include "core/backend_sync.h"

#include <limits>
#include <utility>

#include "window/ports/shell.h"

namespace brenvo {
namespace {
thread_local std::uint32_t t_depth = 0;
}  // namespace

BackendSyncGuard::BackendSyncGuard(ui::MainWindow& window)
    : BackendSyncGuard(Setter([&shell = ui::shell_port(window)](bool v) { shell.set_backend_sync(v); })) {}

BackendSyncGuard::BackendSyncGuard(Setter set_backend_sync) : set_(std::move(set_backend_sync)) {
    enter();
}

void BackendSyncGuard::enter() {
    if (t_depth == 0 && set_) set_(true);
    if (t_depth < std::numeric_limits<std::uint32_t>::max()) ++t_depth;
}

BackendSyncGuard::~BackendSyncGuard() {
    std::uint32_t d = t_depth;
    t_depth = d == 0 ? 0 : d - 1;
    if (d <= 1 && set_) set_(false);
}

std::uint32_t BackendSyncGuard::depth() {
    return t_depth;
}

}  // namespace brenvo
