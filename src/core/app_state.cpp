#include "core/app_state.h"

namespace brenvo {

void finish_counted_run(AppState& s) {
    if (s.running_tasks > 0) --s.running_tasks;
}

}  // namespace brenvo
