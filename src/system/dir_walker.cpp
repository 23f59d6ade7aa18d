#include "system/dir_walker.h"

#include <mutex>
#include <utility>

#include "core/path_util.h"
#include "platform/dir_walk.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

std::mutex g_protected_mutex;
std::optional<std::filesystem::path> g_protected_dir;

WalkKind walk_kind(fs::FileKind k) {
    switch (k) {
        case fs::FileKind::Regular:
            return WalkKind::Regular;
        case fs::FileKind::Directory:
            return WalkKind::Directory;
        case fs::FileKind::Symlink:
            return WalkKind::Symlink;
        default:
            return WalkKind::Other;
    }
}

class Walker {
public:
    Walker(const WalkOptions& options, const WalkVisitor& visit)
        : opt_(options), visit_(visit), faults_(fs::faults_installed()) {
        std::vector<std::filesystem::path> skip = options.excluded;
        if (options.skip_program_data) {
            auto p = walk_protected_dir();
            if (!p.empty()) skip.push_back(p);
        }
        excluded_ = fs::folder_identities(skip);
    }

    bool is_excluded(const fs::WalkIdentity& id) const {
        for (const auto& e : excluded_)
            if (e == id) return true;
        return false;
    }

    bool cancelled() const { return opt_.cancel && opt_.cancel->load(std::memory_order_relaxed); }

    // Walks the open folder `dir` (closed here once walked), whose path is
    // buf_. Returns false when the whole walk must end (status_ says why).
    bool walk(fs::WalkFolder& dir, int depth) {
        std::vector<fs::ListedEntry> raw;
        dir.list(raw);
        bool go_on = true;
        for (const auto& r : raw) {
            if (cancelled()) {
                status_ = WalkStatus::Cancelled;
                go_on = false;
                break;
            }
            const size_t base = buf_.size();
            buf_ += fs::kWalkSeparator;
            buf_ += r.name;
            bool ok = visit_entry(dir, r, depth);
            buf_.resize(base);
            if (!ok) {
                go_on = false;
                break;
            }
        }
        dir.close();
        return go_on;
    }

    void fill(WalkEntry& e, const fs::ListedEntry& r, int depth, const fs::WalkFolder& dir) {
        e.path_text = buf_;
        e.dir_fd = dir.entry_fd();
        if (opt_.fill_path) e.path = path_from_utf8(std::string_view(buf_));
        e.name = r.name;
        e.depth = depth;
    }

    bool visit_entry(fs::WalkFolder& dir, const fs::ListedEntry& r, int depth) {
        if (faults_ && fs::injected_fault(path_from_utf8(std::string_view(buf_)), fs::FsOp::Read))
            return true;

        fs::EntryStat st;
        bool have_stat = false;
        WalkKind kind;
        if (r.kind == fs::FileKind::Missing) {  // the listing did not tell
            if (!dir.examine(r, st, opt_.file_identity)) return true;
            have_stat = true;
            kind = walk_kind(st.kind);
        } else {
            kind = walk_kind(r.kind);
        }

        if (kind == WalkKind::Directory) {
            fs::WalkFolder child;
            fs::WalkIdentity id;
            // Vanished, unreadable, replaced by something else, or no
            // descriptor left: skip it.
            if (!dir.open_child(r, child) || !child.identity(id) || is_excluded(id)) return true;
            WalkEntry e;
            e.kind = WalkKind::Directory;
            e.device = id.device;
            e.inode = id.inode;
            if (!opt_.contents_first) {
                fill(e, r, depth, dir);
                WalkAction a = visit_(e);
                if (a == WalkAction::Stop) {
                    status_ = WalkStatus::Stopped;
                    return false;
                }
                if (a == WalkAction::SkipDirectory) return true;
                return walk(child, depth + 1);
            }
            if (!walk(child, depth + 1)) return false;
            if (cancelled()) {
                status_ = WalkStatus::Cancelled;
                return false;
            }
            fill(e, r, depth, dir);
            if (visit_(e) == WalkAction::Stop) {
                status_ = WalkStatus::Stopped;
                return false;
            }
            return true;
        }

        WalkEntry e;
        e.kind = kind;
        e.inode = r.inode;
        if (!have_stat && (opt_.stat_files || kind != WalkKind::Regular)) {
            // Files need their size; links and special files their identity.
            if (!dir.examine(r, st, opt_.file_identity)) return true;
            have_stat = true;
            WalkKind now = walk_kind(st.kind);
            if (now == WalkKind::Directory) return true;  // swapped for a folder meanwhile
            e.kind = kind = now;
        }
        if (have_stat) {
            e.device = st.id.device;
            e.inode = st.id.inode;
            if (kind == WalkKind::Regular) e.size = st.size;
        }
        fill(e, r, depth, dir);
        if (visit_(e) == WalkAction::Stop) {
            status_ = WalkStatus::Stopped;
            return false;
        }
        return true;
    }

    std::string buf_;  // path of the folder being walked, then of the entry
    WalkStatus status_ = WalkStatus::Completed;

private:
    const WalkOptions& opt_;
    const WalkVisitor& visit_;
    bool faults_;
    std::vector<fs::WalkIdentity> excluded_;
};

}  // namespace

void set_walk_protected_dir(std::optional<std::filesystem::path> dir) {
    std::lock_guard lock(g_protected_mutex);
    g_protected_dir = std::move(dir);
}

std::filesystem::path walk_protected_dir() {
    {
        std::lock_guard lock(g_protected_mutex);
        if (g_protected_dir) return *g_protected_dir;
    }
    return data_root_dir();
}

WalkStatus walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                          const WalkVisitor& visit) {
    if (fs::faults_installed() && fs::injected_fault(root, fs::FsOp::Read)) return WalkStatus::RootUnreadable;
    fs::WalkFolder dir;
    std::string text;
    switch (dir.open_root(root, options.follow_root_link, text)) {
        case fs::WalkRootStatus::Open:
            break;
        case fs::WalkRootStatus::Missing:
            return WalkStatus::RootMissing;
        case fs::WalkRootStatus::NotDirectory:
            return WalkStatus::RootNotDirectory;
        case fs::WalkRootStatus::Unreadable:
            return WalkStatus::RootUnreadable;
    }
    if (options.cancel && options.cancel->load(std::memory_order_relaxed)) return WalkStatus::Cancelled;
    Walker w(options, visit);
    fs::WalkIdentity id;
    if (dir.identity(id) && w.is_excluded(id)) return WalkStatus::Completed;
    w.buf_ = std::move(text);
    w.walk(dir, 1);
    return w.status_;
}

}  // namespace brenvo
