#pragma once
// The fixed lists the window shows from the start: the quick-access tiles,
// the repair actions, the DNS preset labels and the software sort options.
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

struct RepairActionEntry {
    std::string_view id;
    std::string_view title;
    std::string_view subtitle;
    std::string_view icon;
    int group;
    std::string_view confirmation;
    std::string_view effect;
    std::string_view what_happens;
    std::string_view permission;
};

constexpr std::size_t kToolCount = 12;
constexpr std::size_t kRepairActionCount = 36;

const std::array<ToolEntry, kToolCount>& tool_catalogue();
const std::array<RepairActionEntry, kRepairActionCount>& repair_catalogue();

// Labels of the DNS presets in preset order (Auto .. Custom).
constexpr std::array<std::string_view, 7> kDnsPresetLabels = {
    "自动获取",       "Cloudflare 1.1.1.1", "Google 8.8.8.8", "Quad9 9.9.9.9",
    "阿里 223.5.5.5", "腾讯 119.29.29.29",  "自定义"};

// Sort columns 0, 1, 2 of the software list.
constexpr std::array<std::string_view, 3> kSoftwareSortOptions = {"最近安装", "软件名称", "软件大小"};

}  // namespace brenvo
