#pragma once
// The repair actions and the texts of their confirmation, in tile order.
#include <array>
#include <cstddef>
#include <string_view>

namespace brenvo {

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

constexpr std::size_t kRepairActionCount = 36;

const std::array<RepairActionEntry, kRepairActionCount>& repair_catalogue();

}  // namespace brenvo
