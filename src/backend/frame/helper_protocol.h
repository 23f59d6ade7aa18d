#pragma once
// What the windowed program and its elevated helper modes agree on: the
// switches that start a helper, the largest request and result each side
// reads, and what deleting one registry key came to. The features that ask a
// helper for a change (the startup switch, the registry clean) and the helper
// modes' dispatch (wiring/helper_modes.h) both read it.
#include <cstdint>
#include <string>
#include <string_view>

namespace brenvo {

constexpr std::string_view kElevatedStartupSwitch = "--brenvo-elevated-startup";
constexpr std::string_view kElevatedRegistryCleanSwitch = "--brenvo-elevated-registry-clean";

// The largest request and result each side reads; a larger file is a damaged
// one. A startup request holds one change with at most three paths; a
// registry-clean request every finding of a scan, a few hundred bytes each.
inline constexpr std::uint64_t kStartupRequestMaxBytes = 1u << 20;
inline constexpr std::uint64_t kRegistryCleanRequestMaxBytes = 16u << 20;
inline constexpr std::uint64_t kHelperResultMaxBytes = 1u << 20;

// What deleting one registry key came to.
struct RegistryKeyCleanOutcome {
    enum class Kind { Deleted, Skipped, Failed };
    Kind kind = Kind::Failed;
    std::string error;  // Failed only
};

}  // namespace brenvo
