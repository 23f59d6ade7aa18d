#include "platform/fs.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "platform/fs_detail.h"
#ifdef _WIN32
#include "platform/win32/wide.h"
#endif

namespace brenvo::fs {
namespace detail {

std::string utf8_of(const std::filesystem::path& p) {
#ifdef _WIN32
    return win::path_to_utf8(p);
#else
    return p.string();
#endif
}

std::filesystem::path path_of_utf8(std::string_view text) {
#ifdef _WIN32
    return win::path_from_utf8(text);
#else
    return std::filesystem::path(text);
#endif
}

}  // namespace detail

namespace {

std::mutex g_fault_mutex;
FsFaults g_faults;
std::atomic<bool> g_faults_installed{false};

std::mutex g_hook_mutex;
FsStepHook g_step_hook;
std::atomic<bool> g_hook_installed{false};

std::string normal_text(const std::filesystem::path& p) {
    return detail::utf8_of(p.lexically_normal());
}

std::string normal_text(const std::string& utf8) {
    return normal_text(detail::path_of_utf8(utf8));
}

bool is_at_or_below(const std::string& p, const std::string& base) {
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (p.size() < base.size() || p.compare(0, base.size(), base) != 0) return false;
    return p.size() == base.size() || p[base.size()] == kSeparator ||
           (!base.empty() && base.back() == kSeparator);
}

}  // namespace

namespace detail {

bool take_exdev_fault() {
    if (!g_faults_installed.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(g_fault_mutex);
    if (g_faults.exdev_renames > 0) {
        --g_faults.exdev_renames;
        return true;
    }
    return false;
}

std::optional<std::uint64_t> copy_limit() {
    if (!g_faults_installed.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(g_fault_mutex);
    return g_faults.copy_fails_after_bytes;
}

std::uint64_t take_append_bytes(std::uint64_t want) {
    if (!g_faults_installed.load(std::memory_order_acquire)) return want;
    std::lock_guard lock(g_fault_mutex);
    if (!g_faults.appends_fail_after_bytes) return want;
    const std::uint64_t allowed = std::min(want, *g_faults.appends_fail_after_bytes);
    *g_faults.appends_fail_after_bytes -= allowed;
    return allowed;
}

bool unnamed_temporaries_refused() {
    if (!g_faults_installed.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(g_fault_mutex);
    return g_faults.no_unnamed_temporaries;
}

void step(FsStep at, std::string_view path) {
    if (!g_hook_installed.load(std::memory_order_acquire)) return;
    FsStepHook hook;
    {
        std::lock_guard lock(g_hook_mutex);
        hook = g_step_hook;
    }
    if (hook) hook(at, path);
}

std::string temp_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    std::uint64_t v = rng();
    for (int i = 0; i < 12; ++i) {
        s.push_back(kHex[v & 15]);
        v >>= 4;
    }
    return s;
}

std::string writer_temp_name(std::string_view name) {
    return std::string(name) + ".tmp-" + std::to_string(this_process_id()) + "-" + temp_suffix();
}

}  // namespace detail

std::optional<FileIdentity> file_identity(const std::filesystem::path& p) {
    const InfoResult r = file_info(p, /*follow_links=*/true);
    if (r.error || r.info.kind == FileKind::Missing || r.info.kind == FileKind::Symlink) return std::nullopt;
    if (r.info.device == 0 && r.info.inode == 0) return std::nullopt;  // the system gave none
    return FileIdentity{r.info.device, r.info.inode};
}

std::optional<std::uint64_t> leftover_writer(std::string_view name, std::string_view entry) {
    const std::string prefix = std::string(name) + ".tmp-";
    if (name.empty() || entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    const std::size_t dash = entry.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || dash + 1 == entry.size())
        return std::nullopt;
    std::uint64_t pid = 0;
    for (char c : entry.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    }
    for (char c : entry.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    if (pid == 0) return std::nullopt;
    return pid;
}

void set_fs_faults_for_testing(const FsFaults* faults) {
    std::lock_guard lock(g_fault_mutex);
    if (!faults) {
        g_faults = FsFaults{};
        g_faults_installed.store(false, std::memory_order_release);
        return;
    }
    g_faults = FsFaults{};
    g_faults.exdev_renames = faults->exdev_renames;
    g_faults.copy_fails_after_bytes = faults->copy_fails_after_bytes;
    g_faults.appends_fail_after_bytes = faults->appends_fail_after_bytes;
    g_faults.no_unnamed_temporaries = faults->no_unnamed_temporaries;
    for (const auto& p : faults->unreadable) g_faults.unreadable.insert(normal_text(p));
    for (const auto& p : faults->locked) g_faults.locked.insert(normal_text(p));
    for (const auto& p : faults->uncreatable) g_faults.uncreatable.insert(normal_text(p));
    g_faults_installed.store(true, std::memory_order_release);
}

void set_fs_step_hook_for_testing(FsStepHook hook) {
    std::lock_guard lock(g_hook_mutex);
    g_step_hook = std::move(hook);
    g_hook_installed.store(static_cast<bool>(g_step_hook), std::memory_order_release);
}

void run_step_hook(FsStep at, std::string_view path) {
    detail::step(at, path);
}

bool faults_installed() {
    return g_faults_installed.load(std::memory_order_acquire);
}

std::optional<OsError> injected_fault(const std::filesystem::path& p, FsOp op) {
    if (!g_faults_installed.load(std::memory_order_acquire)) return std::nullopt;
    std::string key = normal_text(p);
    std::lock_guard lock(g_fault_mutex);
    switch (op) {
        case FsOp::Read:
            if (g_faults.unreadable.count(key)) return OsError{oserr::kAccessDenied};
            break;
        case FsOp::Modify:
            if (g_faults.locked.count(key)) return OsError{oserr::kSharingViolation};
            break;
        case FsOp::Create:
            for (const auto& base : g_faults.uncreatable)
                if (is_at_or_below(key, base)) return OsError{oserr::kAccessDenied};
            break;
    }
    return std::nullopt;
}

namespace {

using CopyNoReplace = std::optional<OsError> (*)(const EntryRef&, const std::filesystem::path&);

// A rename, else `copy` and the removal of the entry: the one order of every move.
MoveResult move_no_replace(const EntryRef& from, const std::filesystem::path& to, CopyNoReplace copy) {
    MoveResult r;
    detail::step(FsStep::BeforeMove, from.path);
    auto err = rename_no_replace(from, to);
    if (!err) {
        detail::step(FsStep::Placed, detail::utf8_of(to));
        return r;
    }
    // A taken name is the caller's to resolve; a source that is gone has
    // nothing to copy.
    if (err->code == oserr::kAlreadyExists || err->code == oserr::kFileExists ||
        (err->code == oserr::kFileNotFound && !detail::entry_exists(from))) {
        r.error = err;
        return r;
    }
    r.rename_error = err;
    if (auto cerr = copy(from, to)) {
        r.error = cerr;
        r.copy_failed = true;
        return r;
    }
    // Across volumes the file is in both places until the source goes: a
    // process killed here leaves a copy too many, never none.
    detail::step(FsStep::Placed, detail::utf8_of(to));
    if (auto rerr = remove_file(from)) {
        r.error = rerr;
        r.source_not_removed = true;
        // The copy is ours, made under a name nothing had a moment ago.
        (void)remove_file(to);
    }
    return r;
}

}  // namespace

MoveResult move_file_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    return move_no_replace(from, to, copy_file_no_replace);
}

MoveResult move_link_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    return move_no_replace(from, to, copy_link_target_no_replace);
}

std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    ParentDir dir(from);
    if (dir.error()) return dir.error();
    return rename_no_replace(dir.entry(), to);
}

std::optional<OsError> remove_file(const std::filesystem::path& p) {
    ParentDir dir(p);
    if (dir.error()) return dir.error();
    return remove_file(dir.entry());
}

}  // namespace brenvo::fs

namespace brenvo::fs {

void RootedDir::fail(Failure f, std::optional<OsError> error, const std::filesystem::path& at) {
    failure_ = f;
    error_ = std::move(error);
    failed_at_ = at;
}

}  // namespace brenvo::fs
