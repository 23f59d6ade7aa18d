#pragma once
// The system's own process start, behind run_process and
// start_process_detached: those answer injected faults and stand-ins first and
// hand every other start to these. One implementation per system.
#include <optional>

#include "platform/process.h"

namespace brenvo::native_process {

ProcessOutcome run(const ProcessStart& start);
std::optional<OsError> start_detached(const ProcessStart& start);
BoundedRun start_bounded(const ProcessStart& start, std::chrono::milliseconds bound);

}  // namespace brenvo::native_process
