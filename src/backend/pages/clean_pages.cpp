#include "backend/pages/clean_pages.h"

#include <array>
#include <charconv>
#include <limits>

#include "backend/pages/page_setters.h"
#include "base/unicode.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"

namespace brenvo {

namespace {

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

ui::rows::CleanResultItem clean_row(const JunkItem& it, std::size_t i) {
    ui::rows::CleanResultItem row;
    row.icon = junk_category_icon(it);
    row.name = shown_text(it.category);
    row.path = shown_text(path_text(it.path));
    row.count_text = decimal(it.file_count) + " 个文件";
    row.size_text = format_size(it.size);
    row.tone = static_cast<int>(i % 3);
    return row;
}

ui::rows::LargeFileEntry large_file_row(const LargeFileItem& f, std::size_t) {
    ui::rows::LargeFileEntry row;
    row.name = shown_text(f.name);
    row.path = shown_text(path_text(f.path));
    row.size_text = format_size(f.size);
    return row;
}

// One ticked list's model in the window.
template <class Row>
struct TickedRows {
    const std::vector<Row>& (ui::CleanPort::*get)() const;
    void (ui::CleanPort::*set)(std::vector<Row>);
    void (ui::CleanPort::*edit)(std::size_t, std::size_t, const ui::RowChange<Row>&);
    void (ui::CleanPort::*remove)(const std::vector<std::size_t>&, std::vector<Row>);
};

// The location lists' models, for the rows a worker made (their page setters
// name their own).
const TickedRows<ui::rows::CleanResultItem> kJunkRows{
    &ui::CleanPort::get_junk_rows, &ui::CleanPort::set_junk_rows, &ui::CleanPort::edit_junk_rows,
    &ui::CleanPort::remove_junk_rows};
const TickedRows<ui::rows::CleanResultItem> kCDriveRows{
    &ui::CleanPort::get_cdrive_rows, &ui::CleanPort::set_cdrive_rows, &ui::CleanPort::edit_cdrive_rows,
    &ui::CleanPort::remove_cdrive_rows};

// Whether `after` is `before` less some keys, and which (their indexes in `before`).
bool rows_left(const std::vector<std::string>& before, const std::vector<std::string>& after,
               std::vector<std::size_t>& gone) {
    if (after.size() >= before.size()) return false;
    std::size_t j = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (j < after.size() && before[i] == after[j])
            ++j;
        else
            gone.push_back(i);
    }
    return j == after.size();
}

template <class Item, class Row>
void make_ticked_rows(const std::vector<Item>& list, const KeySelection& selection,
                      Row (*make)(const Item&, std::size_t), std::vector<Row>& rows,
                      std::vector<std::string>& keys) {
    keys.reserve(list.size());
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Item& item = list[i];
        keys.push_back(file_selection_key(item.path));
        rows.push_back(make(item, i));
        rows.back().selected = selection.count(keys.back()) > 0;
    }
}

// The rows of a list are made when the list is new to the window; after
// that a push changes only the ticks that differ, a run of rows at a time,
// so ticking one row or every row does not make and compare every row again.
template <class Item, class Row>
void push_ticked_rows(ui::CleanPort& w, const Shared<std::vector<Item>>& items, const KeySelection& selection,
                      ShownRows& shown, Row (*make)(const Item&, std::size_t), const TickedRows<Row>& model) {
    std::shared_ptr<const std::vector<Item>> list = items.share();
    const std::vector<Row>& now = (w.*model.get)();
    if (!shown.shows(&w, list) || !shown.keys || now.size() != list->size()) {
        auto keys = std::make_shared<std::vector<std::string>>();
        std::vector<Row> rows;
        make_ticked_rows(*list, selection, make, rows, *keys);
        // A deletion leaves the rows shown less some: the window removes
        // those, and the rest stay where they are in view.
        std::vector<std::size_t> gone;
        const bool removal = shown.window == &w && shown.keys && shown.keys->size() == now.size() &&
                             rows_left(*shown.keys, *keys, gone);
        shown = ShownRows{&w, list, keys};
        if (removal)
            (w.*model.remove)(gone, std::move(rows));
        else
            (w.*model.set)(std::move(rows));
        return;
    }
    const std::vector<std::string>& keys = *shown.keys;
    const auto differs = [&](std::size_t i) { return now[i].selected != (selection.count(keys[i]) > 0); };
    const ui::RowChange<Row> flip = [](std::size_t, Row& r) { r.selected = !r.selected; };
    for (std::size_t i = 0; i < now.size();) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < now.size() && differs(end)) ++end;
        (w.*model.edit)(i, end - i, flip);
        i = end + 1;  // the row at `end` was found equal
    }
}

}  // namespace

LocationRows make_location_rows(std::shared_ptr<std::vector<JunkItem>> list, const KeySelection& selection) {
    LocationRows out;
    auto keys = std::make_shared<std::vector<std::string>>();
    if (list) make_ticked_rows(*list, selection, clean_row, out.rows, *keys);
    out.list = std::move(list);
    out.keys = std::move(keys);
    return out;
}

void give_location_rows(ui::MainWindow& window, AppState& s, CleanupTool tool, LocationRows rows,
                        const std::shared_ptr<const std::vector<JunkItem>>& from,
                        const std::vector<std::size_t>* gone) {
    ui::CleanPort& w = ui::clean_port(window);
    const bool junk = tool == CleanupTool::Junk;
    if (!junk && tool != CleanupTool::CDrive) return;
    const Shared<std::vector<JunkItem>>& items = junk ? s.junk_items : s.cdrive_items;
    ShownRows& shown = junk ? s.junk_rows_shown : s.cdrive_rows_shown;
    const TickedRows<ui::rows::CleanResultItem>& model = junk ? kJunkRows : kCDriveRows;
    std::shared_ptr<const std::vector<JunkItem>> list = rows.list;
    if (!items.is(list) || !rows.keys || rows.rows.size() != list->size()) return;
    const bool removal = gone && from && shown.shows(&w, from) && (w.*model.get)().size() == from->size();
    shown = ShownRows{&w, list, rows.keys};
    if (removal)
        (w.*model.remove)(*gone, std::move(rows.rows));
    else
        (w.*model.set)(std::move(rows.rows));
}

std::string file_selection_key(const std::filesystem::path& path) {
    return path_text(path);
}
std::string file_selection_key(const StoredPath& path) {
    return path.text();
}
std::string registry_selection_key(const RegistryCleanupEntry& entry) {
    return entry.registry_root + "|" + entry.registry_subkey;
}

std::string junk_category_icon(const JunkItem& item) {
    // Lower-casing ASCII is enough: every word tested is ASCII or Chinese.
    std::string text = ascii_lowered(item.category + " " + path_text(item.path));
    if (contains_any(text, {"隐私", "history", "历史", "recent"})) return "shield";
    if (contains_any(text, {"chrome", "edge", "firefox", "webview"})) return "globe";
    if (contains_any(text, {"缓存", "cache"})) return "disk";
    if (contains_any(text, {"临时", "temp"})) return "broom";
    return "box";
}

CleanTotals junk_totals(const std::vector<JunkItem>& items) {
    CleanTotals t;
    t.item_count = items.size();
    for (const JunkItem& it : items) {
        t.file_count = saturating_add(t.file_count, it.file_count);
        t.bytes = saturating_add(t.bytes, it.size);
    }
    return t;
}

std::optional<DuplicateEntry> duplicate_entry_at(const AppState& s, int row) {
    if (row < 0) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (s.duplicate_page > (kMax - static_cast<std::uint64_t>(row)) / kDuplicatePageSize) return std::nullopt;
    std::uint64_t index = s.duplicate_page * kDuplicatePageSize + static_cast<std::uint64_t>(row);
    if (index >= s.duplicate_entries.size()) return std::nullopt;
    return s.duplicate_entries[static_cast<std::size_t>(index)];
}

std::uint64_t duplicate_page_count(std::size_t entries) {
    return (static_cast<std::uint64_t>(entries) + kDuplicatePageSize - 1) / kDuplicatePageSize;
}

std::string scan_location_label(const std::filesystem::path& folder) {
    struct Known {
        KnownFolder folder;
        const char* label;
    };
    static constexpr std::array<Known, 7> kKnown = {{
        {KnownFolder::Desktop, "桌面"},
        {KnownFolder::Downloads, "下载"},
        {KnownFolder::Documents, "文档"},
        {KnownFolder::Music, "音乐"},
        {KnownFolder::Videos, "视频"},
        {KnownFolder::Pictures, "图片"},
        {KnownFolder::Public, "公共目录"},
    }};
    std::string key = path_key_of(folder);
    for (const Known& k : kKnown) {
        std::optional<std::filesystem::path> p = known_folder_path(k.folder);
        if (p && path_key_of(*p) == key) return k.label;
    }
    // A folder written with a trailing separator still has a last component.
    std::filesystem::path trimmed = folder;
    while (!trimmed.empty() && !trimmed.has_filename() && trimmed.has_relative_path())
        trimmed = trimmed.parent_path();
    std::filesystem::path name = trimmed.filename();
    // Only a name that reads back as itself: one with bytes that are not text
    // would show as something else.
    const std::string text = path_to_utf8(name);
    if (!text.empty() && path_from_utf8(text) == name) return text;
    return "自定义目录";
}

void push_junk_list(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    push_ticked_rows(w, s.junk_items, s.junk_selection, s.junk_rows_shown, clean_row,
                     TickedRows<ui::rows::CleanResultItem>{
                         &ui::CleanPort::get_junk_rows, &ui::CleanPort::set_junk_rows,
                         &ui::CleanPort::edit_junk_rows, &ui::CleanPort::remove_junk_rows});
}

void push_cdrive_list(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    push_ticked_rows(w, s.cdrive_items, s.cdrive_selection, s.cdrive_rows_shown, clean_row,
                     TickedRows<ui::rows::CleanResultItem>{
                         &ui::CleanPort::get_cdrive_rows, &ui::CleanPort::set_cdrive_rows,
                         &ui::CleanPort::edit_cdrive_rows, &ui::CleanPort::remove_cdrive_rows});
}

void push_registry_list(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    std::vector<ui::rows::RegistryEntry> rows;
    rows.reserve(s.registry_items.size());
    for (const RegistryCleanupEntry& e : s.registry_items) {
        bool install_dir = contains(e.reason, "安装目录");
        ui::rows::RegistryEntry row;
        row.icon = install_dir ? "trash" : "shield";
        row.name = shown_text(e.name);
        row.location = shown_text(e.registry_root + "\\" + e.registry_subkey);
        row.reason = shown_text(e.reason);
        row.tone = install_dir ? 3 : 2;
        row.selected = s.registry_selection.count(registry_selection_key(e)) > 0;
        rows.push_back(std::move(row));
    }
    w.set_registry_rows(std::move(rows));
}

void push_large_file_list(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    push_ticked_rows(w, s.large_files, s.large_file_selection, s.large_file_rows_shown, large_file_row,
                     TickedRows<ui::rows::LargeFileEntry>{
                         &ui::CleanPort::get_large_file_rows, &ui::CleanPort::set_large_file_rows,
                         &ui::CleanPort::edit_large_file_rows, &ui::CleanPort::remove_large_file_rows});
}

void push_duplicate_page(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    std::vector<ui::rows::ScopeFolder> folders;
    folders.reserve(s.scan_locations.size());
    for (const std::filesystem::path& p : s.scan_locations) {
        ui::rows::ScopeFolder row;
        row.name = shown_text(scan_location_label(p));
        row.path = shown_text(path_text(p));
        folders.push_back(std::move(row));
    }
    w.set_duplicate_scan_folders(std::move(folders));
    w.set_duplicate_scope_notice(shown_text(s.duplicate_scope_notice));

    std::vector<ui::rows::DuplicateEntry> rows;
    const std::uint64_t count = s.duplicate_entries.size();
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (s.duplicate_page <= kMax / kDuplicatePageSize) {
        std::uint64_t first = s.duplicate_page * kDuplicatePageSize;
        std::uint64_t end = first > kMax - kDuplicatePageSize ? kMax : first + kDuplicatePageSize;
        if (end > count) end = count;
        for (std::uint64_t i = first; i < end; ++i) {
            const DuplicateEntry& e = s.duplicate_entries[static_cast<std::size_t>(i)];
            ui::rows::DuplicateEntry row;
            row.icon = "copy";
            row.group = e.group_label;
            row.name = shown_text(e.file_name);
            row.path = shown_text(e.path.text());
            row.size_text = format_size(e.size);
            row.tone = e.keep ? 1 : 3;
            row.keep = e.keep;
            row.selected = !e.keep && s.duplicate_selection.count(file_selection_key(e.path)) > 0;
            rows.push_back(std::move(row));
        }
    }
    w.set_duplicate_entries(std::move(rows));
}

}  // namespace brenvo
