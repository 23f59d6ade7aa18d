#pragma once
// The frame's fixed data: the page titles, the DNS preset labels and the
// software sort options. A feature's own tables live in its feature
// (quick_access/tool_catalogue.h, repair/repair_catalogue.h,
// network/network_tables.h).
#include <array>
#include <cstddef>
#include <string_view>

#include "core/app_types.h"

namespace brenvo {

// Labels of the DNS presets in preset order (Auto .. Custom); the settings
// file spells the presets by their variant names (dns_preset_name).
constexpr std::array<std::string_view, 7> kDnsPresetLabels = {
    "自动获取",       "Cloudflare 1.1.1.1", "Google 8.8.8.8", "Quad9 9.9.9.9",
    "阿里 223.5.5.5", "腾讯 119.29.29.29",  "自定义"};
static_assert(kDnsPresetLabels.size() == static_cast<std::size_t>(DnsPreset::Custom) + 1,
              "one label per DNS preset");

// Sort columns 0, 1, 2 of the software list.
constexpr std::array<std::string_view, 3> kSoftwareSortOptions = {"最近安装", "软件名称", "软件大小"};

// Title and subtitle of a page ("概览" / "系统状态与关键指标", ...); a value
// outside the enum gives the overview's.
std::string_view page_title(Page p);
std::string_view page_subtitle(Page p);

}  // namespace brenvo
