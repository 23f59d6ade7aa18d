#pragma once
// What the Windows environment table (win_env.cpp) takes from each system.
#include <filesystem>
#include <optional>

#include "platform/win_env.h"

namespace brenvo::win_env_system {

// Fills the process table once, at its first use.
void seed_process_table(WindowsEnvironment& env);
// The folder of drive `upper_letter` when no map_drive names one.
std::optional<std::filesystem::path> unmapped_drive_root(char upper_letter);
// Whether a text starting with a single "/" is already a local absolute path.
bool slash_starts_local_path();
// See profile_drives_bound_places.
bool drives_bound_places();

}  // namespace brenvo::win_env_system
