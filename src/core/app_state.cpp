#include "core/app_state.h"

#include <cstdint>

#include "core/clean_records.h"
#include "core/network_records.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "core/startup_records.h"
#include "core/status_records.h"

namespace brenvo {

AppState::AppState() = default;
AppState::~AppState() = default;
AppState::AppState(const AppState&) = default;
AppState::AppState(AppState&&) = default;
AppState& AppState::operator=(const AppState&) = default;
AppState& AppState::operator=(AppState&&) = default;

void start_counted_run(AppState& s) {
    if (s.running_tasks != UINT64_MAX) ++s.running_tasks;
}

void finish_counted_run(AppState& s) {
    if (s.running_tasks > 0) --s.running_tasks;
}

}  // namespace brenvo
