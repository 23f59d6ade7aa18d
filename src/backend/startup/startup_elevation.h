#pragma once
// One switch of a startup entry from start to the reloaded list: which
// operation it is, whether it needs administrator rights, and, when it does,
// the exchange with a second copy of the program started elevated
// ("runas" with --brenvo-elevated-startup). The two processes meet in the
// folder "startup-requests" of the data root: the windowed side writes
// <stamp>-<pid>.request.json, waits for <stamp>-<pid>.result.json and
// removes both whatever the outcome.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "backend/startup/startup_operation.h"
#include "backend/startup/startup_switch.h"
#include "core/app_types.h"
#include "platform/os_error.h"

namespace brenvo {

// The operation that switches `item` to `wanted`, and whether it must run
// elevated; or the message why the entry cannot be switched.
struct PlannedStartupOperation {
    std::optional<StartupOperation> operation;
    bool elevated = false;
    std::string error;
};
PlannedStartupOperation plan_startup_operation(const StartupItem& item, bool wanted);

struct ElevatedStartupOptions {
    std::filesystem::path requests_dir;  // empty: "startup-requests" under data_root_dir()
    std::chrono::milliseconds deadline{120'000};
    std::chrono::milliseconds poll{200};
    // The program started elevated; empty: the running executable.
    std::function<std::variant<std::string, OsError>()> executable;
};
// Tests point the exchange at another program, folder or deadline; nullopt
// restores the defaults.
void set_elevated_startup_options_for_testing(std::optional<ElevatedStartupOptions> options);
ElevatedStartupOptions elevated_startup_options();

// Runs `op` in an elevated copy of the program and waits for its answer (on
// worker_clock). nullopt when it reported success, else the message.
std::optional<std::string> run_elevated_startup_operation(const StartupOperation& op,
                                                          const ElevatedStartupOptions& options);

// Worker thread: the whole switch, then the reloaded list. Never throws.
StartupUpdate startup_operations(const StartupItem& item, bool wanted);

}  // namespace brenvo
