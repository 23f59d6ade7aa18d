#pragma once
// The software list and startup rows, and the small operations the software
// handlers share with their setters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/software_records.h"
#include "core/startup_records.h"
#include "window/ports/software.h"

namespace brenvo {

inline constexpr std::uint64_t kSoftwarePageRows = 40;

// Draws a program's icon (64 x 64) or gives the empty image. By default the
// program-icon lookup (backend/pages/program_icons.h); rows without an image show
// their fallback glyph.
class ProgramIconSource {
public:
    virtual ~ProgramIconSource() = default;
    virtual ui::Image icon_image(const SoftwareItem& item) = 0;
};
ProgramIconSource& program_icon_source();
void set_program_icon_source_for_testing(ProgramIconSource* source);  // nullptr restores the lookup
// The software load empties the UI thread's icon cache when a new list arrives.
void clear_software_icon_cache();
// The key an icon is cached under: registry_key, or name "|" version without one.
std::string software_icon_key(const SoftwareItem& item);

// Filtered (software_query, software_source_filter) and sorted
// (software_sort_column, software_sort_descending) copy of software_items.
std::vector<SoftwareItem> visible_software_list(const AppState& s);
// visible_software from the list; a selection no longer visible is dropped;
// the first 40 rows shown.
void rebuild_visible_software(AppState& s);

// root_label "|" registry_key
std::string software_entry_key(const SoftwareItem& item);
// A copy of the entry shown in that row, or absent outside the shown rows.
std::optional<SoftwareItem> software_entry_at(const AppState& s, int row);
std::string software_fallback_icon(const SoftwareItem& item);
int software_tone(const SoftwareItem& item);
std::string startup_icon_name(const StartupItem& item);

// Residue dialog texts of an uninstall (push_shell_state shows them): the
// parts found joined by " · " (or "未发现残留"), and the size they free.
std::string residue_summary_text(const UninstallResult& u);
std::string residue_size_text(const UninstallResult& u);
// The paths the residue clean moves, one per line, for the residue dialog.
std::string residue_paths_text(const UninstallResult& u);

// Applies a finished uninstall (status text, log, list, residue dialog).
void apply_uninstall_result(AppState& s, UninstallResult result);
void remove_software_entry(AppState& s, const std::string& key, const std::string& name);

}  // namespace brenvo
