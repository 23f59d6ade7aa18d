#pragma once
// The quick-access tiles: what each opens and how.
#include <array>
#include <cstddef>
#include <string_view>

namespace brenvo {

enum class ToolOpen {
    Program,        // start `program` with `argument` (none when empty)
    SystemConsole,  // open `argument` (a .msc file) from the system folder through the shell
};

struct ToolEntry {
    std::string_view title;
    std::string_view description;
    std::string_view icon;
    int group;
    ToolOpen open;
    std::string_view program;
    std::string_view argument;
};

constexpr std::size_t kToolCount = 12;

const std::array<ToolEntry, kToolCount>& tool_catalogue();

}  // namespace brenvo
