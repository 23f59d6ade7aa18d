#pragma once
// What each repair action runs: one command line for cmd, or one PowerShell
// script. One entry per action id of the repair catalogue.
//
// Scripts end with the text they report as their last output value. A script
// that fails (a thrown message, or a cmdlet run with -ErrorAction Stop)
// leaves through the shared frame: the message alone on the error stream and
// exit code 1, so the runner's failure text is the message, not PowerShell's
// error record with its line numbers.
#include <array>
#include <string>
#include <string_view>

#include "backend/repair/repair_catalogue.h"
#include "backend/repair/repair_run.h"

namespace brenvo {

enum class RepairCommandKind {
    CmdLine,     // run through cmd /C after switching the console to UTF-8
    PowerShell,  // a script body, run inside repair_script's frame
};

struct RepairCommandEntry {
    std::string_view id;
    RepairCommandKind kind;
    std::string_view text;
};

const std::array<RepairCommandEntry, kRepairActionCount>& repair_command_table();

// The entry of a catalogue id; nullptr for any other text.
const RepairCommandEntry* find_repair_command(std::string_view id);

}  // namespace brenvo
