#include "core/app_state.h"

#include <cstdint>

namespace brenvo {

void start_counted_run(AppState& s) {
    if (s.running_tasks != UINT64_MAX) ++s.running_tasks;
}

void finish_counted_run(AppState& s) {
    if (s.running_tasks > 0) --s.running_tasks;
}

}  // namespace brenvo
