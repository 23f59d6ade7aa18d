#pragma once
// The folders the platform layer keeps state of its own in. Emptied, they
// would take every program, uninstall entry and startup item from the
// program's view (the registry stand-in's store with its lock) and the
// profile's variables (environment.json), so the cleans count them among the
// program's own folders. On this machine: the folder of the store in use and
// that of environment.json; none on Windows, whose registry and environment
// are the system's.
#include <filesystem>
#include <vector>

namespace brenvo {

std::vector<std::filesystem::path> platform_state_folders();

}  // namespace brenvo
