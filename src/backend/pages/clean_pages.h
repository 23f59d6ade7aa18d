#pragma once
// Helpers the cleaning handlers share with the result setters: selection keys,
// the icon of a junk row, list totals and the duplicate pages.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"

namespace brenvo {

inline constexpr std::uint64_t kDuplicatePageSize = 32;

// The path as text (lossy: invalid sequences become U+FFFD).
std::string junk_selection_key(const JunkItem& item);
std::string large_file_selection_key(const LargeFileItem& item);
std::string file_selection_key(const DuplicateEntry& entry);
// root, "|", subkey
std::string registry_selection_key(const RegistryCleanupEntry& entry);

// "shield", "globe", "disk", "broom" or "box" from the category and path.
std::string junk_category_icon(const JunkItem& item);
// item count, sum of file counts, sum of sizes (saturating)
CleanTotals junk_totals(const std::vector<JunkItem>& items);

// The entry shown in page row `row` of the current duplicate page, or absent.
std::optional<DuplicateEntry> duplicate_entry_at(const AppState& s, int row);
// Number of pages of the duplicate results ((entries + 31) / 32).
std::uint64_t duplicate_page_count(std::size_t entries);

// Label of a duplicate scan folder: the known folder it is ("桌面", "下载", ...),
// else its last component, else "自定义目录".
std::string scan_location_label(const std::filesystem::path& folder);

}  // namespace brenvo
