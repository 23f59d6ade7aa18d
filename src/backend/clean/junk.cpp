#include "backend/clean/junk.h"

#include <algorithm>

#include "backend/clean/location_scan.h"
#include "backend/clean/protected_folders.h"
#include "backend/frame/navigation.h"
#include "backend/frame/progress.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "base/unicode.h"
#include "core/backend_sync.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/settings.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

std::optional<std::filesystem::path> env_subfolder(std::string_view var, std::string_view sub) {
    auto base = windows_env_folder(var);
    if (!base) return std::nullopt;
    return sub.empty() ? *base : join_windows_subpath(*base, sub);
}

bool is_profile_folder(const std::string& name) {
    return name == "Default" || name == "Guest Profile" || name == "System Profile" ||
           name.rfind("Profile ", 0) == 0;
}

std::vector<std::string> subfolders(const std::filesystem::path& dir) {
    std::vector<std::string> r;
    auto list = fs::list_directory(dir);
    if (list.error) return r;
    for (const auto& e : list.entries)
        if (e.kind == fs::FileKind::Directory) r.push_back(e.name);
    return r;
}

struct CleanCounter {
    const JunkProgress& report;
    std::uint64_t total;
    std::uint64_t step;
    std::uint64_t done = 0;

    void tick(const std::string& category) {
        bool first = done == 0;
        ++done;
        if (!report) return;
        if (first || done >= total || done % step == 0)
            report(std::min(done, total), total, "正在清理 " + category);
    }
};

}  // namespace

void add_junk_location(JunkLocations& list, std::string category, const std::filesystem::path& path) {
    const std::string key = canonical_path_text(path);
    for (const auto& l : list)
        if (canonical_path_text(l.path) == key) return;
    list.push_back({std::move(category), path});
}

void browser_cache_subfolders(JunkLocations& list, std::string_view browser,
                              const std::filesystem::path& user_data) {
    static const std::pair<const char*, const char*> kCaches[] = {
        {"缓存", "Cache"},
        {"代码缓存", "Code Cache"},
        {"GPU 缓存", "GPUCache"},
        {"Dawn 着色器缓存", "DawnCache"},
        {"图形着色器缓存", "GrShaderCache"},
        {"媒体缓存", "Media Cache"},
    };
    for (const auto& profile : subfolders(user_data)) {
        if (!is_profile_folder(profile)) continue;
        std::string suffix = profile == "Default" ? "" : "（" + lossy_utf8(profile) + "）";
        for (const auto& [label, sub] : kCaches)
            add_junk_location(list, std::string(browser) + " " + label + suffix,
                              user_data / path_from_utf8(profile) / sub);
    }
}

ProtectedFolders location_protection() {
    return ProtectedFolders(/*with_temp=*/false, own_program_folders(settings_file_path()));
}

JunkLocations without_protected_locations(SourcedLocations rows, SkippedLocations* skipped) {
    const ProtectedFolders protect = location_protection();
    return without_protected_locations(std::move(rows), skipped, protect);
}

JunkLocations without_protected_locations(SourcedLocations rows, SkippedLocations* skipped,
                                          const ProtectedFolders& protect) {
    rows.from("");
    JunkLocations kept;
    for (std::size_t i = 0; i < rows.list.size(); ++i) {
        JunkLocation& l = rows.list[i];
        const std::optional<std::string> refusal = protect.refusal(l.path);
        if (!refusal) {
            kept.push_back(std::move(l));
            continue;
        }
        if (!skipped) continue;
        const std::string_view variable = rows.variables[i];
        const std::string value = windows_environment().get(variable).value_or("");
        // The variable and its value first: what the user must correct, where a
        // log row shows only the start of a long line.
        skipped->push_back("已跳过垃圾位置“" + l.category + "”：环境变量 " + std::string(variable) + "=" +
                           value + "，该位置 " + path_text(l.path) + " " + *refusal);
    }
    return kept;
}

SourcedLocations junk_category_rows() {
    SourcedLocations rows;
    JunkLocations& list = rows.list;
    if (auto temp = windows_env_folder("TEMP")) add_junk_location(list, "用户临时文件", *temp);
    rows.from("TEMP");
    if (auto local = windows_env_folder("LOCALAPPDATA")) {
        auto sub = [&](std::string_view s) { return join_windows_subpath(*local, s); };
        add_junk_location(list, "本地临时目录", sub("Temp"));
        add_junk_location(list, "系统缓存", sub("Microsoft\\Windows\\INetCache"));
        browser_cache_subfolders(list, "Edge", sub("Microsoft\\Edge\\User Data"));
        browser_cache_subfolders(list, "Chrome", sub("Google\\Chrome\\User Data"));
        browser_cache_subfolders(list, "WebView2", sub("Microsoft\\EdgeWebView\\User Data"));
        auto profiles = sub("Mozilla\\Firefox\\Profiles");
        for (const auto& p : subfolders(profiles)) {
            add_junk_location(list, "Firefox 缓存（" + lossy_utf8(p) + "）",
                              profiles / path_from_utf8(p) / "cache2");
            add_junk_location(list, "Firefox 启动缓存（" + lossy_utf8(p) + "）",
                              profiles / path_from_utf8(p) / "startupCache");
        }
        add_junk_location(list, "DirectX 着色器缓存", sub("D3DSCache"));
        add_junk_location(list, "NVIDIA DX 着色器缓存", sub("NVIDIA\\DXCache"));
        add_junk_location(list, "NVIDIA OpenGL 缓存", sub("NVIDIA\\GLCache"));
        add_junk_location(list, "NVIDIA 计算缓存", sub("NVIDIA\\ComputeCache"));
        add_junk_location(list, "AMD 着色器缓存", sub("AMD\\DxCache"));
        add_junk_location(list, "AMD Vulkan 缓存", sub("AMD\\VkCache"));
        add_junk_location(list, "Intel 着色器缓存", sub("Intel\\ShaderCache"));
    }
    rows.from("LOCALAPPDATA");
    if (auto win = env_subfolder("WINDIR", "Temp")) add_junk_location(list, "系统临时目录", *win);
    rows.from("WINDIR");
    return rows;
}

JunkLocations junk_categories(SkippedLocations* skipped) {
    return without_protected_locations(junk_category_rows(), skipped);
}

SourcedLocations privacy_trace_rows() {
    SourcedLocations rows;
    if (auto p = env_subfolder("APPDATA", "Microsoft\\Windows\\Recent"))
        rows.list.push_back({"隐私痕迹", *p});
    rows.from("APPDATA");
    if (auto local = windows_env_folder("LOCALAPPDATA")) {
        rows.list.push_back(
            {"Chrome 历史", join_windows_subpath(*local, "Google\\Chrome\\User Data\\Default\\History")});
        rows.list.push_back(
            {"Edge 历史", join_windows_subpath(*local, "Microsoft\\Edge\\User Data\\Default\\History")});
    }
    rows.from("LOCALAPPDATA");
    return rows;
}

JunkLocations privacy_trace_categories(SkippedLocations* skipped) {
    return without_protected_locations(privacy_trace_rows(), skipped);
}

JunkLocations junk_scan_locations(SkippedLocations* skipped) {
    const ProtectedFolders protect = location_protection();
    JunkLocations list = without_protected_locations(junk_category_rows(), skipped, protect);
    for (auto& l : without_protected_locations(privacy_trace_rows(), skipped, protect))
        list.push_back(std::move(l));
    return list;
}

JunkScanOutcome scan_junk_locations(const JunkLocations& locations, const JunkProgress& report,
                                    const CancelToken* cancel) {
    JunkScanOutcome out;
    const std::uint64_t n = locations.size();
    auto say = [&](std::uint64_t done, const std::string& text) {
        if (report) report(done, n, text);
    };
    auto stopped = [&] { return cancel && cancel->cancelled(); };
    say(0, "正在准备扫描范围...");
    for (std::uint64_t i = 0; i < n; ++i) {
        const JunkLocation& loc = locations[i];
        if (stopped()) {
            out.error = std::string(kScanCancelledText);
            return out;
        }
        say(i, "正在扫描 " + loc.category);
        std::uint64_t size = 0, files = 0;
        fs::InfoResult root = fs::file_info(loc.path, /*follow_links=*/true);
        if (!root.error && root.info.kind == fs::FileKind::Regular) {
            size = root.info.size;
            files = 1;
        } else if (!root.error && root.info.kind == fs::FileKind::Directory) {
            bool cancelled = false;
            WalkOptions opt;
            opt.fill_path = false;
            walk_directory(loc.path, opt, [&](const WalkEntry& e) {
                if (stopped()) {
                    cancelled = true;
                    return WalkAction::Stop;
                }
                if (e.kind == WalkKind::Regular) {
                    size = saturating_add(size, e.size);
                    ++files;
                }
                return WalkAction::Continue;
            });
            if (cancelled) {
                out.error = std::string(kScanCancelledText);
                return out;
            }
        }
        if (size > 0) out.items.push_back({loc.category, loc.path, size, files});
        say(i + 1, "已扫描 " + loc.category);
    }
    if (stopped()) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    say(n, "正在汇总扫描结果...");
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const JunkItem& a, const JunkItem& b) { return a.size > b.size; });
    return out;
}

std::uint64_t count_files_to_clean(const std::vector<JunkItem>& targets) {
    std::uint64_t total = 0;
    for (const auto& t : targets) {
        fs::InfoResult info = fs::file_info(t.path, true);
        if (info.error || info.info.kind != fs::FileKind::Directory) {
            ++total;
            continue;
        }
        std::uint64_t files = 0;
        WalkOptions opt;
        opt.stat_files = false;
        opt.fill_path = false;
        walk_directory(t.path, opt, [&](const WalkEntry& e) {
            // Everything but a folder is handled (moved or failed) and ticked.
            if (e.kind != WalkKind::Directory) ++files;
            return WalkAction::Continue;
        });
        total += files == 0 ? 1 : files;
    }
    return total;
}

JunkCleanOutcome clean_junk_items(const std::vector<JunkItem>& targets, const JunkProgress& report,
                                  const std::filesystem::path& data_root) {
    JunkCleanOutcome out;
    if (report) report(0, 0, "正在统计待清理文件...");
    const std::uint64_t total = count_files_to_clean(targets);
    CleanCounter counter{report, total, std::max<std::uint64_t>(1, total / 200)};
    if (report) report(0, total, "准备清理 " + std::to_string(total) + " 个文件...");

    QuarantineDirResult batch = quarantine_dir(data_root, kQuarantineKindJunkClean);
    if (!batch.ok()) {
        out.error = batch.error;
        return out;
    }
    auto count = [&](const QuarantineMoveResult& m) {
        if (m.status == QuarantineMoveStatus::Moved) {
            ++out.moved;
            // A moved link frees nothing: the file it leads to stays.
            if (!m.link) out.moved_bytes = saturating_add(out.moved_bytes, m.bytes);
        }
        if (m.status == QuarantineMoveStatus::Failed) ++out.failed;
    };
    // The moves go in groups, each group's manifest lines flushed to the
    // disk once before its files move; each target's are done before the
    // next target is walked.
    QuarantineRun run(batch.dir, kQuarantineKindJunkClean);

    for (const auto& t : targets) {
        fs::InfoResult info = fs::file_info(t.path, true);
        if (info.error || info.info.kind != fs::FileKind::Directory) {
            // Only regular files move; a vanished target just ticks, and
            // anything else there (a FIFO, a device) is not cleaned.
            if (!info.error && info.info.kind == fs::FileKind::Regular)
                run.add_file(t.path, count);
            else if (!info.error && info.info.kind != fs::FileKind::Missing)
                ++out.failed;
            counter.tick(t.category);
            continue;
        }
        bool any = false;
        WalkOptions opt;
        opt.contents_first = true;
        opt.stat_files = false;
        opt.excluded = {data_root};
        opt.fill_path = false;
        // Everything is done relative to the folder the walk holds open, so a
        // sub-folder swapped for a link meanwhile cannot lead outside the target.
        walk_directory(t.path, opt, [&](const WalkEntry& e) {
            if (e.kind == WalkKind::Directory) {
                // After the moves queued before it; succeeds only once
                // everything below it has gone.
                run.add_empty_dir_removal(e.ref());
                return WalkAction::Continue;
            }
            // A file moves, and so does a link to a file (the link, not the
            // file it leads to); any other link and a FIFO, socket or device
            // stay and count as failed.
            any = true;
            run.add_entry(e.ref(), count);
            counter.tick(t.category);
            return WalkAction::Continue;
        });
        run.finish();
        if (!any) counter.tick(t.category);
    }
    run.finish();
    if (report) report(total, total, "清理完成");
    out.summary = quarantine_summary(out.moved, out.failed, batch.dir);
    return out;
}

CleanTotals released_totals(std::uint64_t locations, const JunkCleanOutcome& clean) {
    return CleanTotals{locations, clean.moved, clean.moved_bytes};
}

}  // namespace brenvo

// ---- Handlers, workers and result tasks --------------------------------

namespace brenvo {
namespace {

void push_junk_pages(AppState& s, ui::MainWindow& w) {
    BackendSyncGuard sync(w);
    push_overview_page(w, s);
    push_junk_list(w, s);
}

void apply_junk_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return;
    s.cleanup_tool = CleanupTool::Junk;
    apply_tool_scan_progress(s, w, r);
}

void junk_scan_worker(const Backend& b, RunTicket ticket) {
    SkippedLocations skipped;
    const JunkLocations locations = junk_scan_locations(&skipped);
    run_location_scan(b, ticket, locations, std::move(skipped), apply_junk_scan_progress,
                      apply_junk_scan_result);
}

}  // namespace

void on_scan_junk(const Backend& b) {
    RunTicket ticket;
    {
        auto s = b.state.lock();
        auto t = begin_tool_scan(*s);
        if (!t) return;
        ticket = *t;
        supersede_overview_analysis(*s);
        // Only the junk scan resets the clean line; the other tools leave it.
        s->clean_task_progress = 0;
        s->clean_status_text.clear();
        s->cleanup_tool = CleanupTool::Junk;
        s->scan_status_text = "正在准备垃圾扫描...";
        s->junk_selection.clear();
        s->status_text = "正在扫描垃圾...";
        if (auto w = b.window.upgrade()) {
            BackendSyncGuard sync(*w);
            push_shell_state(*w, *s);
            push_junk_pages(*s, *w);
        }
    }
    start_location_scan_worker(b, ticket, junk_scan_worker, apply_junk_scan_result);
}

void apply_junk_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                            const JunkScanOutcome& r) {
    static constexpr LocationScanTexts kTexts{CleanupTool::Junk,  "垃圾扫描失败",        "垃圾扫描完成",
                                              "未发现可清理垃圾", "垃圾扫描完成，发现 ", " 个位置，共 "};
    apply_location_scan_result(s, w, request_id, r, kTexts, s.junk_items, s.junk_scanned);
}

void on_stop_scan(const Backend& b) {
    auto s = b.state.lock();
    if (!s->scan_running) return;
    std::string name;
    switch (s->cleanup_tool) {
        case CleanupTool::Junk:
            name = "垃圾";
            break;
        case CleanupTool::Registry:
            name = "注册表";
            break;
        case CleanupTool::CDrive:
            name = "C 盘瘦身";
            break;
        case CleanupTool::LargeFiles:
            name = "大文件";
            break;
        case CleanupTool::Duplicates:
            name = "重复文件";
            break;
        default:
            name = "当前";
            break;
    }
    cancel_tool_scan(*s);
    if (s->cleanup_tool == CleanupTool::Duplicates) s->duplicate_scope_shown = true;
    s->scan_status_text = name + "扫描已取消";
    s->status_text = s->scan_status_text;
    push_log_entry(s->log, log_entry_info("用户取消了" + name + "扫描"));
    if (auto w = b.window.upgrade()) refresh_all_pages(*w, *s);
}

void on_toggle_junk_item(const Backend& b, int row, bool checked) {
    auto s = b.state.lock();
    if (row < 0 || static_cast<std::size_t>(row) >= s->junk_items.size()) return;
    const std::string key = file_selection_key(s->junk_items[static_cast<std::size_t>(row)].path);
    if (checked)
        s->junk_selection.insert(key);
    else
        s->junk_selection.erase(key);
    if (auto w = b.window.upgrade()) push_junk_pages(*s, *w);
}

void on_select_all_junk(const Backend& b, bool checked) {
    auto s = b.state.lock();
    if (checked)
        s->junk_selection.select_all(
            selectable_keys<JunkItem>(s->junk_items.share(), s->junk_items.size(), location_row_can_tick));
    else
        s->junk_selection.clear();
    if (auto w = b.window.upgrade()) push_junk_pages(*s, *w);
}

void on_clean_junk(const Backend& b) {
    static constexpr LocationCleanTexts kTexts{CleanupTool::Junk, "没有可清理的垃圾",
                                               "检查到没有可清理的垃圾"};
    start_location_clean(b, {&AppState::junk_items, &AppState::junk_selection, location_row_can_tick}, kTexts,
                         apply_junk_clean_result);
}

void apply_junk_clean_result(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                             const JunkCleanOutcome& r) {
    s.clean_running = false;
    finish_counted_run(s);
    if (!r.ok()) {
        s.clean_task_progress = 0;
        s.clean_status_text = "垃圾清理失败";
        s.status_text = "清理垃圾失败";
        push_log_entry(s.log, log_entry_error("清理垃圾失败：" + r.error));
    } else {
        if (!run.tidied) remove_cleaned_rows(s.junk_items, run.keys);
        s.junk_scanned = true;
        s.last_quick_clean = released_totals(run.targets.size(), r);
        s.junk_selection.clear();
        s.clean_task_progress = 1;
        s.clean_status_text = "垃圾清理完成";
        s.status_text = r.summary;
        push_log_entry(s.log, log_entry_info(r.summary));
    }
    BackendSyncGuard sync(w);
    push_junk_pages(s, w);
    push_shell_state(w, s);
    push_log_page(w, s);
}

}  // namespace brenvo
