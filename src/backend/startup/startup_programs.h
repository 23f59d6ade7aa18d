#pragma once
// Meant to be shared: the programs the startup items start, for the features
// that must never take a folder holding one (the uninstall residues). A
// startup item's program is in use whether the software list shows its
// uninstall entry or not.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// Worker thread: the program of every startup item as its text names it
// (environment references unexpanded): each Run, RunOnce and policy Run
// value of both roots and views and of the stores of switched-off entries,
// each file of the startup folders and of the switched-off file stores, and
// the target of each of those that is a shortcut whose target can be read.
std::vector<std::string> startup_program_texts();

// The target a shortcut (.lnk) names: its local base path with the common
// suffix (the Unicode forms where the file has them), else the target of its
// environment block; absent for anything else, a damaged file among them.
inline constexpr std::uint64_t kShortcutMaxBytes = 1u << 20;
std::optional<std::string> shortcut_target(std::string_view bytes);
std::optional<std::string> shortcut_target_of(const std::filesystem::path& file);

}  // namespace brenvo
