#include "backend/files/duplicates.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <system_error>

#include "backend/clean/protected_folders.h"
#include "backend/files/listed_file_delete.h"
#include "backend/frame/explorer.h"
#include "backend/frame/navigation.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/memory.h"
#include "window/ports/clean.h"

namespace brenvo {

namespace {

bool is_existing_folder(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

bool busy(const AppState& s) {
    return s.scan_running || s.clean_running;
}

bool duplicate_can_tick(const DuplicateEntry& e) {
    return !e.keep;
}

// The page moved back to the last one (0 when nothing is left).
void clamp_duplicate_page(AppState& s) {
    const std::uint64_t pages = duplicate_page_count(s.duplicate_entries.size());
    if (pages == 0)
        s.duplicate_page = 0;
    else if (s.duplicate_page >= pages)
        s.duplicate_page = pages - 1;
}

SelectableKeys duplicate_copies(const AppState& s) {
    return selectable_keys<DuplicateEntry>(
        s.duplicate_entries.share(), static_cast<std::size_t>(s.duplicate_copy_count), duplicate_can_tick);
}

// The entries without those of `keys`, then without every group left with
// one file.
ListAfterDelete<DuplicateEntry> remove_duplicates(const std::vector<DuplicateEntry>& from,
                                                  const SelectionKeys& keys,
                                                  const std::optional<std::filesystem::path>&) {
    ListAfterDelete<DuplicateEntry> out;
    std::vector<bool> deleted(from.size());
    std::map<std::uint64_t, std::size_t> per_group;
    for (std::size_t i = 0; i < from.size(); ++i) {
        std::string key = file_selection_key(from[i].path);
        if (keys.count(key)) {
            deleted[i] = true;
            out.gone.insert(std::move(key));
        } else {
            ++per_group[from[i].group_number];
        }
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (deleted[i]) continue;
        const DuplicateEntry& e = from[i];
        if (per_group[e.group_number] < 2) {
            out.gone.insert(file_selection_key(e.path));
            continue;
        }
        out.items.push_back(e);
        if (!e.keep) ++out.can_tick;
    }
    for (const auto& [group, count] : per_group)
        if (count >= 2) ++out.groups;
    return out;
}

void adopt_duplicate_counts(AppState& s, const ListAfterDelete<DuplicateEntry>& after) {
    s.duplicate_group_count = after.groups;
    s.duplicate_copy_count = after.can_tick;
    clamp_duplicate_page(s);
}

void apply_duplicate_delete(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                            const std::optional<std::filesystem::path>&, const SelectionKeys& keys,
                            bool tidied) {
    apply_duplicate_delete_result(s, w, outcome, keys, tidied);
}

const ListedFileDelete<DuplicateEntry> kDuplicateDelete{&AppState::duplicate_entries,
                                                        &AppState::duplicate_selection,
                                                        &AppState::duplicate_roots,
                                                        duplicate_can_tick,
                                                        remove_duplicates,
                                                        adopt_duplicate_counts,
                                                        apply_duplicate_delete,
                                                        "没有选中的重复文件"};

void push_results(ui::MainWindow& w, const AppState& s) {
    push_overview_page(w, s);
    push_duplicate_page(w, s);
}

}  // namespace

// ---- Scan locations

bool same_scan_location(const std::filesystem::path& a, const std::filesystem::path& b) {
    const fs::InfoResult ia = fs::file_info(a, /*follow_links=*/true);
    const fs::InfoResult ib = fs::file_info(b, /*follow_links=*/true);
    if (!ia.error && !ib.error && ia.info.kind != fs::FileKind::Missing &&
        ib.info.kind != fs::FileKind::Missing)
        return ia.info.device == ib.info.device && ia.info.inode == ib.info.inode;
    return compare_path_order(a, b) == 0;
}

std::vector<std::filesystem::path> default_scan_locations(std::vector<std::string>* skipped) {
    static constexpr KnownFolder kFolders[] = {
        KnownFolder::Desktop, KnownFolder::Downloads, KnownFolder::Documents, KnownFolder::Music,
        KnownFolder::Videos,  KnownFolder::Pictures,  KnownFolder::Public};
    std::vector<std::filesystem::path> out;
    for (KnownFolder f : kFolders) {
        const auto p = known_folder_path(f);
        if (!p || p->empty()) continue;
        std::error_code ec;
        if (!std::filesystem::exists(*p, ec)) continue;
        if (std::any_of(out.begin(), out.end(),
                        [&](const std::filesystem::path& taken) { return same_scan_location(taken, *p); }))
            continue;
        out.push_back(*p);
    }
    std::vector<std::string> left_out;
    out = folders_on_profile_drives(out, "默认扫描位置", left_out);
    if (skipped) skipped->insert(skipped->end(), left_out.begin(), left_out.end());
    return out;
}

std::vector<std::filesystem::path> existing_scan_folders(const AppState& s) {
    std::vector<std::filesystem::path> out;
    for (const auto& p : s.scan_locations)
        if (is_existing_folder(p)) out.push_back(p);
    return out;
}

void apply_picked_folder(AppState& s, ui::MainWindow& w, const FolderPickOutcome& outcome) {
    s.folder_picker_open = false;
    s.duplicate_scope_notice.clear();
    switch (outcome.kind) {
        case FolderPickOutcome::Kind::Failed:
            s.status_text = "打开文件夹选择器失败";
            s.duplicate_scope_notice = "打开文件夹选择器失败：" + outcome.text;
            push_log_entry(s.log, log_entry_error("选择重复文件扫描位置失败：" + outcome.text));
            break;
        case FolderPickOutcome::Kind::Cancelled:
            s.status_text = "已取消添加扫描位置";
            break;
        case FolderPickOutcome::Kind::Chosen: {
            const std::filesystem::path f(outcome.text);
            if (outcome.text.empty()) {
                s.status_text = "已取消添加扫描位置";
            } else if (std::any_of(
                           s.scan_locations.begin(), s.scan_locations.end(),
                           [&](const std::filesystem::path& p) { return same_scan_location(p, f); })) {
                s.status_text = "该扫描位置已在列表中";
                s.duplicate_scope_notice = s.status_text;
            } else if (is_existing_folder(f)) {
                const ProfileDrives drives;
                if (std::optional<std::string> outside = drives.refusal(f)) {
                    // The reason first: the view cuts a long line at its end.
                    s.status_text = outside->rfind(ProfileDrives::kOutside, 0) == 0
                                        ? "所选扫描位置" + std::string(ProfileDrives::kOutside) + "：" +
                                              path_text(f) + drives.drives_text()
                                        : "所选扫描位置 " + path_text(f) + " " + *outside;
                    s.duplicate_scope_notice = s.status_text;
                } else {
                    s.scan_locations.push_back(f);
                    s.status_text = "已添加扫描位置：" + path_text(f);
                }
            } else {
                s.status_text = "所选扫描位置已不存在";
                s.duplicate_scope_notice = s.status_text;
            }
            break;
        }
    }
    refresh_all_pages(w, s);
}

void on_open_duplicate_finder(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (busy(s)) return;
        s.cleanup_tool = CleanupTool::Duplicates;
        s.duplicate_scope_shown = true;
        s.duplicate_scope_notice.clear();
        s.status_text = "请设置重复文件扫描位置";
        refresh_all_pages(w, s);
    });
}

void on_restore_default_folders(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (busy(s)) return;
        std::vector<std::string> skipped;
        s.scan_locations = default_scan_locations(&skipped);
        for (const std::string& line : skipped) push_log_entry(s.log, log_entry_warn(line));
        s.duplicate_scope_notice.clear();
        s.status_text = "已恢复常用目录作为扫描范围";
        refresh_all_pages(w, s);
    });
}

void on_remove_duplicate_folder(const Backend& b, int row) {
    b.with_window([row](AppState& s, ui::MainWindow& w) {
        if (busy(s)) return;
        if (row >= 0 && static_cast<std::size_t>(row) < s.scan_locations.size()) {
            const std::filesystem::path removed = s.scan_locations[static_cast<std::size_t>(row)];
            s.scan_locations.erase(s.scan_locations.begin() + row);
            s.duplicate_scope_notice.clear();
            s.status_text = "已移除扫描位置：" + path_text(removed);
        }
        refresh_all_pages(w, s);
    });
}

void on_pick_duplicate_folder(const Backend& b) {
    bool start = false;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (busy(s) || s.folder_picker_open) return;
        s.folder_picker_open = true;
        s.status_text = "正在打开文件夹选择器...";
        push_shell_state(w, s);
        push_duplicate_page(w, s);
        start = true;
    });
    if (!start) return;
    start_worker(
        b,
        [b] {
            FolderPickOutcome outcome;
            try {
                outcome = folder_picker().pick("选择重复文件扫描位置");
            } catch (const std::exception& e) {
                outcome = {FolderPickOutcome::Kind::Failed, e.what()};
            }
            b.post_locked([outcome = std::move(outcome)](AppState& s, ui::MainWindow& w) {
                apply_picked_folder(s, w, outcome);
            });
        },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_picked_folder(s, w, FolderPickOutcome{FolderPickOutcome::Kind::Failed, error});
            });
        });
}

// ---- Scan

std::vector<DuplicateEntry> duplicate_entries_from_groups(const std::vector<dupes::DuplicateGroup>& groups) {
    std::vector<DuplicateEntry> out;
    for (const auto& g : groups) {
        const std::string label = "重复组 " + std::to_string(g.number);
        for (std::size_t idx : dupes::listing_order(g)) {
            out.push_back(DuplicateEntry{label, file_name_text(g.paths[idx]), g.paths[idx], g.number, g.size,
                                         idx == 0});
        }
    }
    return out;
}

DuplicateScanOutcome run_duplicate_scan(const std::vector<std::filesystem::path>& folders,
                                        const ScanHooks& hooks) {
    DuplicateScanOutcome out;
    {
        std::vector<std::string> skipped;
        const std::vector<std::filesystem::path> on_profile =
            folders_on_profile_drives(folders, "重复文件扫描位置", skipped);
        std::vector<FileScanRoot> roots;
        for (const auto& f : on_profile)
            if (auto root = scan_root(f)) roots.push_back(std::move(*root));
        dupes::ScanOutcome r = dupes::find_duplicates(on_profile, hooks);
        if (r.error)
            out.error = std::move(r.error);
        else
            out =
                DuplicateScanOutcome{duplicate_entries_from_groups(r.groups), std::nullopt, std::move(roots)};
        out.skipped = std::move(skipped);
    }
    // The walked files, the reading threads' buffers and heaps are free now,
    // but the allocator would keep them resident for good: a scan of a large
    // tree left the program hundreds of MB bigger after the results were shown.
    release_free_heap();
    return out;
}

void recount_duplicates(AppState& s) {
    std::set<std::uint64_t> groups;
    std::uint64_t copies = 0;
    for (const auto& e : s.duplicate_entries) {
        groups.insert(e.group_number);
        if (!e.keep) ++copies;
    }
    s.duplicate_group_count = groups.size();
    s.duplicate_copy_count = copies;
    clamp_duplicate_page(s);
}

void apply_duplicate_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return;
    s.cleanup_tool = CleanupTool::Duplicates;
    if (r.total == 0) {
        s.scan_progress = 0.03f;
        s.scan_status_text = r.text;
    } else {
        const float f = static_cast<float>(r.done) / static_cast<float>(r.total);
        s.scan_progress = std::min(1.0f, std::max(0.03f, f));
        if (r.done >= r.total)
            s.scan_status_text = "正在整理扫描结果...";
        else
            s.scan_status_text = r.text + "（" + std::to_string(r.done) + "/" + std::to_string(r.total) + ")";
    }
    push_shell_state(w, s);
    push_overview_page(w, s);
}

void apply_duplicate_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                 DuplicateScanOutcome outcome) {
    if (!accept_tool_scan_result(s, request_id)) return;
    s.cleanup_tool = CleanupTool::Duplicates;
    s.scan_running = false;
    for (const std::string& line : outcome.skipped) push_log_entry(s.log, log_entry_warn(line));
    if (outcome.error) {
        s.duplicate_entries.clear();
        s.duplicates_scanned = false;
        s.duplicate_scope_shown = true;
        s.duplicate_page = 0;
        s.duplicate_group_count = 0;
        s.duplicate_copy_count = 0;
        s.scan_progress = 0.0f;
        s.scan_status_text = "重复文件扫描失败";
        s.status_text = "重复文件扫描失败";
        s.duplicate_scope_notice = "重复文件扫描失败：" + *outcome.error;
        push_log_entry(s.log, log_entry_error(s.duplicate_scope_notice));
    } else {
        std::uint64_t copies = 0, bytes = 0;
        for (const auto& e : outcome.entries) {
            if (e.keep) continue;
            ++copies;
            bytes += e.size;
        }
        // Taken over, not copied: a copy would be freed after the worker gave
        // its memory back and stay resident.
        s.duplicate_entries = std::move(outcome.entries);
        s.duplicate_roots = std::move(outcome.roots);
        s.duplicates_scanned = true;
        s.duplicate_scope_shown = false;
        s.duplicate_page = 0;
        recount_duplicates(s);
        s.scan_progress = 1.0f;
        s.scan_status_text = "重复文件扫描完成";
        if (copies == 0)
            s.status_text = "未发现重复文件";
        else
            s.status_text = "已找到 " + std::to_string(s.duplicate_group_count) + " 组重复文件，" +
                            std::to_string(copies) + " 个可清理副本，共 " + format_size(bytes);
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void on_scan_duplicates(const Backend& b) {
    std::optional<RunTicket> ticket;
    std::vector<std::filesystem::path> folders;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (busy(s)) return;
        folders = existing_scan_folders(s);
        if (folders.empty()) {
            s.cleanup_tool = CleanupTool::Duplicates;
            s.duplicate_scope_shown = true;
            s.status_text = dupes::kNoRootText;
            s.duplicate_scope_notice = dupes::kNoRootText;
            refresh_all_pages(w, s);
            return;
        }
        ticket = begin_tool_scan(s);
        if (!ticket) return;
        s.cleanup_tool = CleanupTool::Duplicates;
        s.scan_progress = 0.0f;
        s.duplicate_scope_shown = false;
        s.duplicate_scope_notice.clear();
        s.scan_status_text = "正在准备重复文件扫描...";
        // Let go now, so that the worker gives the memory back with its own;
        // freed on a thread of its own, as it may be a large result.
        s.duplicate_selection.clear();
        if (!s.duplicate_entries.empty()) release_aside(b, s.duplicate_entries.share());
        s.duplicate_entries.clear();
        s.duplicates_scanned = false;
        s.duplicate_page = 0;
        s.duplicate_group_count = 0;
        s.duplicate_copy_count = 0;
        s.status_text = "正在扫描重复文件...";
        push_shell_state(w, s);
        push_overview_page(w, s);
        push_duplicate_page(w, s);
    });
    if (!ticket) return;
    const std::uint64_t id = ticket->request_id;
    const CancelToken token = ticket->cancel;
    ProgressReporter reporter = make_scan_reporter(b, id, apply_duplicate_scan_progress);
    start_worker(
        b,
        [b, id, token, reporter, folders = std::move(folders)] {
            DuplicateScanOutcome out;
            try {
                ScanHooks hooks;
                hooks.is_cancelled = [token] { return token.cancelled(); };
                hooks.progress = [reporter](std::uint64_t d, std::uint64_t t, const std::string& m) {
                    reporter(d, t, m);
                };
                out = run_duplicate_scan(folders, hooks);
            } catch (const std::exception& e) {
                out = DuplicateScanOutcome{{}, std::string(e.what()), {}};
            }
            b.post_locked([id, out = std::move(out)](AppState& s, ui::MainWindow& w) mutable {
                apply_duplicate_scan_result(s, w, id, std::move(out));
            });
        },
        [b, id](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_duplicate_scan_result(s, w, id, DuplicateScanOutcome{{}, error, {}});
            });
        });
}

// ---- Results

void on_duplicate_next_page(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (s.duplicate_page + 1 >= duplicate_page_count(s.duplicate_entries.size())) return;
        ++s.duplicate_page;
        push_results(w, s);
    });
}

void on_duplicate_prev_page(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (s.duplicate_page == 0) return;
        --s.duplicate_page;
        push_results(w, s);
    });
}

void on_toggle_duplicate_file(const Backend& b, int row, bool checked) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        const auto entry = duplicate_entry_at(s, row);
        if (!entry || entry->keep) return;
        if (checked)
            s.duplicate_selection.insert(file_selection_key(entry->path));
        else
            s.duplicate_selection.erase(file_selection_key(entry->path));
        push_results(w, s);
    });
}

void on_select_all_duplicates(const Backend& b, bool checked) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (checked)
            s.duplicate_selection.select_all(duplicate_copies(s));
        else
            s.duplicate_selection.clear();
        push_results(w, s);
    });
}

void on_open_duplicate_location(const Backend& b, int row) {
    std::optional<DuplicateEntry> entry;
    b.with_window([&](AppState& s, ui::MainWindow&) { entry = duplicate_entry_at(s, row); });
    if (!entry) return;
    run_aside<ExplorerOutcome>(
        b, [path = entry->path, name = entry->file_name] { return open_in_explorer(path, name); },
        [](const Backend& b, const ExplorerOutcome& r) {
            report_location_shown(b, r.ok ? std::string() : r.text, r.text, "打开位置失败",
                                  "打开重复文件位置失败：");
        });
}

void remove_deleted_duplicates(AppState& s, const SelectionKeys& keys) {
    s.duplicate_entries = remove_duplicates(s.duplicate_entries.get(), keys, std::nullopt).items;
    std::set<std::string> remaining;
    for (const auto& e : s.duplicate_entries) remaining.insert(file_selection_key(e.path));
    recount_duplicates(s);
    s.duplicate_selection = s.duplicate_selection.retain(
        [&](const std::string& k) { return remaining.count(k) != 0; }, duplicate_copies(s));
}

void apply_duplicate_delete_result(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                                   const SelectionKeys& keys, bool tidied) {
    s.clean_running = false;
    finish_counted_run(s);
    if (!outcome.ok) {
        s.status_text = "删除重复文件失败";
        push_log_entry(s.log, log_entry_error("删除重复文件失败：" + outcome.text));
    } else {
        if (!tidied) remove_deleted_duplicates(s, keys);
        s.status_text = outcome.text;
        push_log_entry(s.log, log_entry_info(outcome.text));
    }
    push_overview_page(w, s);
    push_duplicate_page(w, s);
    push_shell_state(w, s);
    push_log_page(w, s);
}

void on_delete_duplicate_file(const Backend& b, int row) {
    std::optional<DuplicateEntry> entry;
    b.with_window([&](AppState& s, ui::MainWindow&) { entry = duplicate_entry_at(s, row); });
    if (!entry || entry->keep) return;
    start_listed_file_delete(b, kDuplicateDelete, entry->path.path(), "正在删除重复文件...");
}

void on_delete_selected_duplicates(const Backend& b) {
    start_listed_file_delete(b, kDuplicateDelete, std::nullopt, "正在批量删除重复文件...");
}

}  // namespace brenvo
