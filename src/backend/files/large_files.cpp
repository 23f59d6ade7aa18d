#include "backend/files/large_files.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "backend/clean/protected_folders.h"
#include "backend/files/listed_file_delete.h"
#include "backend/frame/explorer.h"
#include "backend/frame/navigation.h"
#include "backend/frame/progress.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"
#include "window/ports/clean.h"

namespace brenvo {

namespace {

bool exists_no_follow(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

bool large_file_can_tick(const LargeFileItem&) {
    return true;
}

// The list without the deleted files: the one path (component by component),
// or every row of the ticked keys.
ListAfterDelete<LargeFileItem> remove_large_files(const std::vector<LargeFileItem>& from,
                                                  const SelectionKeys& keys,
                                                  const std::optional<std::filesystem::path>& single) {
    ListAfterDelete<LargeFileItem> out;
    out.gone = keys;
    out.items.reserve(from.size());
    for (const LargeFileItem& item : from) {
        const bool gone = single ? compare_path_order(item.path, *single) == 0
                                 : keys.count(file_selection_key(item.path)) != 0;
        if (!gone) out.items.push_back(item);
    }
    out.can_tick = out.items.size();
    return out;
}

std::optional<LargeFileItem> large_file_at(const AppState& s, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= s.large_files.size()) return std::nullopt;
    return s.large_files[static_cast<std::size_t>(row)];
}

}  // namespace

std::vector<std::filesystem::path> large_file_scan_roots() {
    static constexpr KnownFolder kFolders[] = {KnownFolder::Desktop, KnownFolder::Downloads,
                                               KnownFolder::Documents, KnownFolder::Videos,
                                               KnownFolder::Pictures};
    std::vector<std::filesystem::path> roots;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    for (KnownFolder f : kFolders) {
        const auto p = known_folder_path(f);
        if (!p || p->empty() || !exists_no_follow(*p)) continue;
        if (std::any_of(roots.begin(), roots.end(),
                        [&](const std::filesystem::path& r) { return compare_path_order(r, *p) == 0; }))
            continue;
        // The same folder under another name (a link) is walked once.
        const fs::InfoResult info = fs::file_info(*p, /*follow_links=*/true);
        if (!info.error && info.info.kind != fs::FileKind::Missing) {
            const std::pair<std::uint64_t, std::uint64_t> id{info.info.device, info.info.inode};
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
            ids.push_back(id);
        }
        roots.push_back(*p);
    }
    return roots;
}

std::vector<std::filesystem::path> folders_on_profile_drives(
    const std::vector<std::filesystem::path>& folders, std::string_view what,
    std::vector<std::string>& skipped) {
    const ProfileDrives drives;
    std::vector<std::filesystem::path> out;
    for (const auto& folder : folders) {
        if (std::optional<std::string> why = drives.refusal(folder))
            skipped.push_back("已跳过" + std::string(what) + "：该位置 " + path_text(folder) + " " + *why);
        else
            out.push_back(folder);
    }
    return out;
}

LargeFileScanOutcome find_large_files(const std::vector<std::filesystem::path>& roots,
                                      const ScanHooks& hooks) {
    LargeFileScanOutcome out;
    const std::uint64_t n = roots.size();
    hooks.report(0, n, "正在准备扫描大文件...");
    FileCollector collector;
    WalkOptions options;
    options.stat_files = true;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (hooks.cancelled()) {
            out.error = std::string(kScanCancelledText);
            return out;
        }
        const std::string shown = path_text(roots[i]);
        hooks.report(i, n, shown);
        if (exists_no_follow(roots[i])) {
            if (auto root = scan_root(roots[i])) out.roots.push_back(std::move(*root));
            walk_directory(roots[i], options, [&](const WalkEntry& e) {
                if (hooks.cancelled()) return WalkAction::Stop;
                if (e.kind == WalkKind::Regular && e.stat_ok && e.size >= kLargeFileThreshold)
                    collector.add(FileRecord{e.path, e.size, e.device, e.inode});
                return WalkAction::Continue;
            });
            if (hooks.cancelled()) {
                out.error = std::string(kScanCancelledText);
                return out;
            }
        }
        hooks.report(i + 1, n, shown);
    }
    if (hooks.cancelled()) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    std::vector<std::pair<std::string, LargeFileItem>> keyed;
    for (auto& f : collector.take()) {
        LargeFileItem item{file_name_text(f.path), f.path, f.size};
        keyed.emplace_back(path_text(f.path), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.size != b.second.size) return a.second.size > b.second.size;
        return a.first < b.first;
    });
    for (auto& k : keyed) out.items.push_back(std::move(k.second));
    hooks.report(n, n, "正在汇总大文件扫描结果...");
    return out;
}

// ---- User-file deletion

std::optional<FileScanRoot> scan_root(const std::filesystem::path& folder) {
    const fs::InfoResult info = fs::file_info(folder, /*follow_links=*/true);
    if (info.error || info.info.kind != fs::FileKind::Directory) return std::nullopt;
    return FileScanRoot{folder, info.info.device, info.info.inode};
}

namespace {

// The components of `p` after those of `root`, when `root` holds it; a root
// written with a trailing separator holds the same files.
std::optional<std::vector<std::filesystem::path>> components_below(const std::filesystem::path& root,
                                                                   const std::filesystem::path& p) {
    std::vector<std::filesystem::path> r, q;
    for (const auto& c : root)
        if (!c.empty()) r.push_back(c);
    for (const auto& c : p)
        if (!c.empty()) q.push_back(c);
    if (q.size() <= r.size() || !std::equal(r.begin(), r.end(), q.begin())) return std::nullopt;
    return std::vector<std::filesystem::path>(q.begin() + static_cast<std::ptrdiff_t>(r.size()), q.end());
}

}  // namespace

void quarantine_listed_file(QuarantineRun& run, const std::filesystem::path& path,
                            const std::vector<FileScanRoot>& roots,
                            std::function<void(const QuarantinePathResult&)> done) {
    QuarantinePathResult r;
    auto refuse = [&](std::string error) {
        r.error = std::move(error);
        done(r);
    };
    // The innermost root: a chosen folder inside another chosen one is
    // walked from itself, links in its own path followed.
    const FileScanRoot* root = nullptr;
    std::vector<std::filesystem::path> rest;
    for (const FileScanRoot& candidate : roots) {
        auto below = components_below(candidate.path, path);
        if (below && (!root || below->size() < rest.size())) {
            root = &candidate;
            rest = std::move(*below);
        }
    }
    if (!root) return refuse(std::string(kMovedAwayText) + "它不在本次扫描的位置内");
    std::filesystem::path folders;
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) folders /= rest[i];
    // Held until the move: the folder it is moved from is the one found here.
    auto dir = std::make_shared<const fs::RootedDir>(root->path, folders);
    switch (dir->failure()) {
        case fs::RootedDir::Failure::None:
            break;
        case fs::RootedDir::Failure::Missing:
            return done(r);  // removed meanwhile: nothing to move
        case fs::RootedDir::Failure::Link:
            return refuse(std::string(kMovedAwayText) + path_text(dir->failed_at()) + " 已被替换为链接");
        case fs::RootedDir::Failure::Error:
            return refuse(dir->error() ? dir->error()->text() : os_error_text(oserr::kAccessDenied));
    }
    if (dir->root_device() != root->device || dir->root_inode() != root->inode)
        return refuse(std::string(kMovedAwayText) + "扫描位置 " + path_text(root->path) + " 已被替换");
    const fs::HeldEntry entry = dir->entry(path_to_system_text(rest.back()));
    run.add_entry(entry, std::move(dir), [done = std::move(done)](const QuarantineMoveResult& m) {
        QuarantinePathResult moved;
        if (m.status == QuarantineMoveStatus::Failed) moved.error = m.error;
        moved.moved = m.status == QuarantineMoveStatus::Moved ? 1 : 0;
        done(moved);
    });
}

UserFileDeleteOutcome quarantine_user_files(const std::vector<std::filesystem::path>& paths,
                                            const std::vector<FileScanRoot>& roots,
                                            const std::filesystem::path& data_root,
                                            const UserFileDeleteProgress& report) {
    report(0, "正在准备处理文件...");
    const QuarantineDirResult batch = quarantine_dir(data_root, kQuarantineKindUserFileDelete);
    if (!batch.ok()) return {false, batch.error};
    std::uint64_t moved = 0, failed = 0, i = 0;
    std::string first_error;
    {
        // The moves go in groups, each group's manifest lines flushed to the
        // disk once before its files move.
        QuarantineRun run(batch.dir, kQuarantineKindUserFileDelete);
        for (const auto& p : paths) {
            ++i;
            std::string shown = path_text(p);
            quarantine_listed_file(run, p, roots, [&, shown](const QuarantinePathResult& r) {
                if (r.ok()) {
                    moved += r.moved;
                } else {
                    ++failed;
                    if (first_error.empty()) first_error = shown + "：" + r.error;
                }
            });
            report(i, shown);
        }
        run.finish();
    }
    if (moved == 0 && failed > 0)
        return {false, "隔离失败 " + std::to_string(failed) + " 个，首个错误：" + first_error};
    std::string summary = quarantine_summary(moved, failed, batch.dir);
    if (failed > 0) summary += "（首个：" + first_error + "）";
    report(paths.size(), "处理完成");
    return {true, std::move(summary)};
}

void report_nothing_ticked(AppState& s, ui::MainWindow& w, std::string_view text) {
    s.status_text = std::string(text);
    push_log_entry(s.log, log_entry_info(s.status_text));
    push_shell_state(w, s);
    push_log_page(w, s);
}

void start_user_file_delete(const Backend& b, std::vector<FileScanRoot> roots, std::string_view progress_text,
                            UserFileDeleteJob job) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        start_counted_run(s);
        s.clean_running = true;
        s.clean_task_progress = 0.0f;
        s.clean_status_text = std::string(progress_text);
        push_shell_state(w, s);
    });
    ProgressReporter reporter =
        make_plain_reporter(b, [](AppState& s, ui::MainWindow& w, const ProgressReport& r) {
            s.clean_task_progress =
                r.total == 0 ? 1.0f
                             : std::min(1.0f, static_cast<float>(r.done) / static_cast<float>(r.total));
            s.clean_status_text = "正在删除：" + r.text;
            push_shell_state(w, s);
        });
    auto on_failure = [b, job](const std::string& error) {
        b.with_window([&](AppState& s, ui::MainWindow& w) {
            job.finish(UserFileDeleteOutcome{false, error}, false)(s, w);
        });
    };
    start_worker(
        b,
        [b, roots = std::move(roots), job, reporter] {
            std::string error;
            const std::vector<std::filesystem::path> paths =
                run_guarded([&] { return job.resolve(); }, error);
            if (error.empty() && paths.empty()) {
                b.post_locked([text = job.nothing_text](AppState& s, ui::MainWindow& w) {
                    s.clean_running = false;
                    finish_counted_run(s);
                    report_nothing_ticked(s, w, text);
                });
                return;
            }
            UserFileDeleteOutcome out{false, error};
            if (error.empty()) {
                const std::uint64_t n = paths.size();
                try {
                    out = quarantine_user_files(
                        paths, roots, data_root_dir(),
                        [&](std::uint64_t done, const std::string& text) { reporter(done, n, text); });
                } catch (const std::exception& e) {
                    out = {false, e.what()};
                }
            }
            b.post_locked(job.finish(out, true));
        },
        on_failure);
}

// ---- Result tasks

void apply_large_file_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return;
    s.cleanup_tool = CleanupTool::LargeFiles;
    if (r.total == 0) {
        s.scan_progress = 0.0f;
        s.scan_status_text = "正在扫描大文件...";
    } else {
        s.scan_progress = std::min(1.0f, static_cast<float>(r.done) / static_cast<float>(r.total));
        if (r.done >= r.total)
            s.scan_status_text = "正在整理扫描结果...";
        else
            s.scan_status_text = "正在扫描 " + r.text + "（" + std::to_string(r.done + 1) + "/" +
                                 std::to_string(r.total) + ")";
    }
    push_shell_state(w, s);
}

void apply_large_file_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                  const LargeFileScanOutcome& outcome) {
    if (!accept_tool_scan_result(s, request_id)) return;
    s.cleanup_tool = CleanupTool::LargeFiles;
    s.scan_running = false;
    for (const std::string& line : outcome.skipped) push_log_entry(s.log, log_entry_warn(line));
    if (outcome.error) {
        s.large_files_scanned = false;
        s.scan_progress = 0.0f;
        s.scan_status_text = "大文件扫描失败";
        s.status_text = "大文件扫描失败";
        push_log_entry(s.log, log_entry_error("大文件扫描失败：" + *outcome.error));
    } else {
        s.large_files = outcome.items;
        s.large_file_roots = outcome.roots;
        s.large_files_scanned = true;
        s.scan_progress = 1.0f;
        s.scan_status_text = "大文件扫描完成";
        if (outcome.items.empty()) {
            s.status_text = "未发现超过 100 MB 的大文件";
        } else {
            std::uint64_t total = 0;
            for (const auto& item : outcome.items) total += item.size;
            s.status_text =
                "已找到 " + std::to_string(outcome.items.size()) + " 个大文件，共 " + format_size(total);
        }
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void apply_large_file_delete_result(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                                    const std::optional<std::filesystem::path>& single,
                                    const SelectionKeys& keys, bool tidied) {
    s.clean_running = false;
    finish_counted_run(s);
    if (!outcome.ok) {
        s.status_text = single ? "删除大文件失败" : "批量删除大文件失败";
        push_log_entry(
            s.log, log_entry_error((single ? "删除大文件失败：" : "批量删除大文件失败：") + outcome.text));
    } else {
        if (!tidied) {
            ListAfterDelete<LargeFileItem> after = remove_large_files(s.large_files.get(), keys, single);
            s.large_files = std::move(after.items);
            s.large_file_selection = s.large_file_selection.without(
                after.gone, selectable_keys<LargeFileItem>(s.large_files.share(), s.large_files.size(),
                                                           large_file_can_tick));
        }
        s.status_text = outcome.text;
        push_log_entry(s.log, log_entry_info(outcome.text));
    }
    push_overview_page(w, s);
    push_large_file_list(w, s);
    push_shell_state(w, s);
    push_log_page(w, s);
}

// ---- Handlers

void on_scan_large_files(const Backend& b) {
    std::optional<RunTicket> ticket;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        ticket = begin_tool_scan(s);
        if (!ticket) return;
        s.cleanup_tool = CleanupTool::LargeFiles;
        s.scan_progress = 0.0f;
        s.scan_status_text = "正在准备大文件扫描...";
        s.large_file_selection.clear();
        s.status_text = "正在扫描大文件...";
        push_shell_state(w, s);
        push_overview_page(w, s);
        push_large_file_list(w, s);
    });
    if (!ticket) return;
    const std::uint64_t id = ticket->request_id;
    const CancelToken token = ticket->cancel;
    ProgressReporter reporter = make_scan_reporter(b, id, apply_large_file_scan_progress);
    auto deliver_failure = [b, id](const std::string& error) {
        b.with_window([&](AppState& s, ui::MainWindow& w) {
            apply_large_file_scan_result(s, w, id, LargeFileScanOutcome{{}, error, {}});
        });
    };
    start_worker(
        b,
        [b, id, token, reporter] {
            LargeFileScanOutcome out;
            try {
                ScanHooks hooks;
                hooks.is_cancelled = [token] { return token.cancelled(); };
                hooks.progress = [reporter](std::uint64_t d, std::uint64_t t, const std::string& m) {
                    reporter(d, t, m);
                };
                std::vector<std::string> skipped;
                const std::vector<std::filesystem::path> roots =
                    folders_on_profile_drives(large_file_scan_roots(), "大文件扫描位置", skipped);
                out = find_large_files(roots, hooks);
                out.skipped = std::move(skipped);
            } catch (const std::exception& e) {
                out = LargeFileScanOutcome{{}, std::string(e.what()), {}};
            }
            b.post_locked([id, out = std::move(out)](AppState& s, ui::MainWindow& w) {
                apply_large_file_scan_result(s, w, id, out);
            });
        },
        deliver_failure);
}

void on_toggle_large_file(const Backend& b, int row, bool checked) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        const auto item = large_file_at(s, row);
        if (!item) return;
        if (checked)
            s.large_file_selection.insert(file_selection_key(item->path));
        else
            s.large_file_selection.erase(file_selection_key(item->path));
        push_overview_page(w, s);
        push_large_file_list(w, s);
    });
}

void on_select_all_large_files(const Backend& b, bool checked) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (checked)
            s.large_file_selection.select_all(selectable_keys<LargeFileItem>(
                s.large_files.share(), s.large_files.size(), large_file_can_tick));
        else
            s.large_file_selection.clear();
        push_overview_page(w, s);
        push_large_file_list(w, s);
    });
}

void on_open_large_file_location(const Backend& b, int row) {
    std::optional<LargeFileItem> item;
    b.with_window([&](AppState& s, ui::MainWindow&) { item = large_file_at(s, row); });
    if (!item) return;
    run_aside<std::string>(
        b, [path = item->path] { return show_file_location(path); },
        [name = item->name](const Backend& b, const std::string& error) {
            report_location_shown(b, error, "已定位并选中 " + name, "打开位置失败", "打开大文件位置失败：");
        });
}

namespace {

const ListedFileDelete<LargeFileItem> kLargeFileDelete{&AppState::large_files,
                                                       &AppState::large_file_selection,
                                                       &AppState::large_file_roots,
                                                       large_file_can_tick,
                                                       remove_large_files,
                                                       nullptr,
                                                       apply_large_file_delete_result,
                                                       "没有选中的大文件"};

}  // namespace

void on_delete_large_file(const Backend& b, int row) {
    std::optional<LargeFileItem> item;
    b.with_window([&](AppState& s, ui::MainWindow&) { item = large_file_at(s, row); });
    if (!item) return;
    start_listed_file_delete(b, kLargeFileDelete, item->path, "正在删除大文件...");
}

void on_delete_selected_large_files(const Backend& b) {
    start_listed_file_delete(b, kLargeFileDelete, std::nullopt, "正在批量删除大文件...");
}

}  // namespace brenvo
