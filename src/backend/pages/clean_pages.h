#pragma once
// Helpers the cleaning handlers share with the result setters: selection keys,
// the icon of a junk row, list totals and the duplicate pages.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/clean_records.h"
#include "window/ports/clean.h"

namespace brenvo {

inline constexpr std::uint64_t kDuplicatePageSize = 32;

// The selection key of a row that stands for a file or folder (junk, drive-C,
// large-file and duplicate rows): its path as text (lossy: invalid sequences
// become U+FFFD). The handlers and the setters key rows by this alone.
std::string file_selection_key(const std::filesystem::path& path);
std::string file_selection_key(const StoredPath& path);
// root, "|", subkey
std::string registry_selection_key(const RegistryCleanupEntry& entry);

// "shield", "globe", "disk", "broom" or "box" from the category and path.
std::string junk_category_icon(const JunkItem& item);
// item count, sum of file counts, sum of sizes (saturating)
CleanTotals junk_totals(const std::vector<JunkItem>& items);

// A location list (junk, drive C) with the window's rows made from it, by the
// worker that made the list: the window's thread then only takes them in.
struct LocationRows {
    std::shared_ptr<std::vector<JunkItem>> list;
    std::vector<ui::rows::CleanResultItem> rows;
    std::shared_ptr<const std::vector<std::string>> keys;  // each row's selection key
};
// Any thread: the rows of `list` with the ticks of `selection`.
LocationRows make_location_rows(std::shared_ptr<std::vector<JunkItem>> list, const KeySelection& selection);
// UI thread: gives the window the rows of `tool`'s list (the junk or the
// drive-C list) when the state holds the list they were made from, else
// nothing (the list's next push makes its rows). Where the window shows
// `from` and the list is `from` without its rows at `gone`, as a removal of
// those rows.
void give_location_rows(ui::MainWindow& w, AppState& s, CleanupTool tool, LocationRows rows,
                        const std::shared_ptr<const std::vector<JunkItem>>& from = {},
                        const std::vector<std::size_t>* gone = nullptr);

// The entry shown in page row `row` of the current duplicate page, or absent.
std::optional<DuplicateEntry> duplicate_entry_at(const AppState& s, int row);
// Number of pages of the duplicate results ((entries + 31) / 32).
std::uint64_t duplicate_page_count(std::size_t entries);

// Label of a duplicate scan folder: the known folder it is ("桌面", "下载", ...),
// else its last component, else "自定义目录".
std::string scan_location_label(const std::filesystem::path& folder);

}  // namespace brenvo
