#include "system/quarantine.h"

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "base/unicode.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "system/dir_walker.h"

namespace brenvo {
namespace {

constexpr const char* kManifestName = "manifest.jsonl";

bool ascii_alnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Two digits of a UTC offset part (0..99).
std::string two(int v) {
    return {char('0' + v / 10 % 10), char('0' + v % 10)};
}

bool is_exists_error(const OsError& e) {
    return e.code == oserr::kAlreadyExists || e.code == oserr::kFileExists;
}

// The first free destination from number `n` on (0: the plain name, then
// name-1, name-2, ...), passing over the names in `taken` (those that lines
// of items not yet moved name); `n` is left at the number taken. The one
// numbering of the quarantine: unique_quarantine_path and the movers search
// with it.
std::filesystem::path free_destination(const std::filesystem::path& batch, const std::string& name, int& n,
                                       const std::set<std::string>* taken = nullptr) {
    for (;; ++n) {
        std::string candidate = n == 0 ? name : name + "-" + std::to_string(n);
        if (taken && taken->count(candidate)) continue;
        auto p = batch / path_from_utf8(candidate);
        if (!fs::path_exists(p)) return p;
    }
}

// Bytes that are no UTF-8 text, and "%" itself, as "%XX"; the rest as it is.
std::string percent_escaped(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8(bytes, pos);
        const std::string_view seq = bytes.substr(start, pos - start);
        const bool broken = cp == kReplacementChar && seq != "\xEF\xBF\xBD";
        if (!broken && cp != '%') {
            out.append(seq);
            continue;
        }
        for (unsigned char c : seq) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The path exactly, as bytes: on Linux the path is bytes already; on Windows
// its UTF-16 as UTF-8, where a half of a pair that has no other half is
// written as a character would be (three bytes that are no UTF-8 text).
[[maybe_unused]] std::string exact_bytes(const std::string& native) {
    return native;
}
[[maybe_unused]] std::string exact_bytes(const std::wstring& native) {
    std::string out;
    for (std::size_t i = 0; i < native.size(); ++i) {
        char32_t c = static_cast<char16_t>(native[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < native.size()) {
            const char32_t low = static_cast<char16_t>(native[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

QuarantineManifestEntry manifest_entry(const std::filesystem::path& source, const std::filesystem::path& dest,
                                       std::string_view kind, std::uint64_t bytes) {
    QuarantineManifestEntry e;
    e.created_at = rfc3339_local(system_clock().now());
    e.original_path = source;
    e.quarantine_path = dest;
    e.kind = std::string(kind);
    e.bytes = bytes;
    return e;
}

std::string line_as(QuarantineManifestEntry e, QuarantineLineState state) {
    e.state = state;
    return quarantine_manifest_line(e);
}

std::filesystem::path manifest_of(const std::filesystem::path& batch) {
    return batch / kManifestName;
}

// Items of a group, at most: one flush of the manifest to the disk per this
// many moves. Each flush costs a few milliseconds, and 100,000 moves about
// four seconds; 4,096 a group keep the flushes to a few percent of a large
// clean (bench/junk_clean_moves.cpp).
constexpr std::size_t kGroupItems = 4096;
// Folders the items of a group may hold open at most (a duplicate descriptor
// each on Linux, shared by the items of one folder), well below the limit of
// open files.
constexpr std::size_t kGroupHolds = 256;

std::atomic<std::size_t> g_group_items{kGroupItems}, g_group_holds{kGroupHolds};

}  // namespace

std::string rfc3339_local(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    LocalTime lt = to_local_time(t);
    auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    long long frac = ns_total % 1000000000LL;
    if (frac < 0) frac += 1000000000LL;
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", lt.year, lt.month, lt.day, lt.hour, lt.minute,
                  lt.second);
    std::string s = b;
    if (frac != 0) {
        if (frac % 1000000 == 0)
            std::snprintf(b, sizeof b, ".%03lld", frac / 1000000);
        else if (frac % 1000 == 0)
            std::snprintf(b, sizeof b, ".%06lld", frac / 1000);
        else
            std::snprintf(b, sizeof b, ".%09lld", frac);
        s += b;
    }
    int off = lt.utc_offset_minutes;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    s += sign;
    s += two(off / 60) + ":" + two(off % 60);
    return s;
}

std::string quarantine_manifest_line(const QuarantineManifestEntry& entry) {
    nlohmann::ordered_json j;
    j["created_at"] = entry.created_at;
    const std::string text = path_text(entry.original_path);
    j["original_path"] = text;
    j["quarantine_path"] = path_text(entry.quarantine_path);
    j["kind"] = entry.kind;
    j["bytes"] = entry.bytes;
    // The text above lost what is not UTF-8, so two such names could read the
    // same: the exact path then follows, every byte recoverable.
    if (path_from_utf8(std::string_view(text)).native() != entry.original_path.native())
        j["original_path_bytes"] = percent_escaped(exact_bytes(entry.original_path.native()));
    if (entry.state == QuarantineLineState::Pending) j["state"] = "pending";
    if (entry.state == QuarantineLineState::NotMoved) j["state"] = "not-moved";
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<OsError> append_quarantine_manifest(const std::filesystem::path& batch_dir,
                                                  const QuarantineManifestEntry& entry) {
    return fs::append_lines(manifest_of(batch_dir), quarantine_manifest_line(entry), /*to_disk=*/true);
}

namespace {

// One line of `e` as `state` says, on the disk when this returns.
std::optional<OsError> append_as(const std::filesystem::path& batch, QuarantineManifestEntry e,
                                 QuarantineLineState state) {
    e.state = state;
    return append_quarantine_manifest(batch, e);
}

}  // namespace

std::string quarantine_record_error(const OsError& error) {
    return "隔离清单写入失败：" + error.text();
}

std::string quarantine_kind_folder(std::string_view kind) {
    std::string r;
    for (std::size_t pos = 0; pos < kind.size();) {
        const char32_t c = decode_utf8(kind, pos);
        r.push_back(ascii_alnum(c) ? char(c) : '-');
    }
    return r;
}

QuarantineDirResult quarantine_dir(std::string_view kind) {
    return quarantine_dir(data_root_dir(), kind);
}

QuarantineDirResult quarantine_dir(const std::filesystem::path& data_root, std::string_view kind) {
    QuarantineDirResult r;
    r.dir = data_root / "quarantine" / quarantine_kind_folder(kind) / compact_timestamp();
    if (auto err = fs::create_directories(r.dir)) r.error = err->text();
    return r;
}

std::string quarantine_item_name(const std::filesystem::path& source) {
    const std::string text = path_text(source);
    std::string s;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = decode_utf8(text, pos);
        const bool keep = ascii_alnum(c) || c == '-' || c == '.' || c == '_';
        const char ch = keep ? char(c) : '_';
        // Runs of underscores collapse to one as they are written.
        if (ch == '_' && !s.empty() && s.back() == '_') continue;
        s.push_back(ch);
    }
    if (s.size() > 83) s.resize(83);
    auto trim = [&](char c) {
        size_t b = s.find_first_not_of(c);
        if (b == std::string::npos) {
            s.clear();
            return;
        }
        size_t e = s.find_last_not_of(c);
        s = s.substr(b, e - b + 1);
    };
    trim('_');
    trim('.');
    if (s.empty()) s = "item";
    return s + "-" + sha256_hex_of(text).substr(0, 12);
}

std::filesystem::path unique_quarantine_path(const std::filesystem::path& batch_dir,
                                             const std::filesystem::path& source) {
    int n = 0;
    return free_destination(batch_dir, quarantine_item_name(source), n);
}

struct QuarantineRun::Item {
    bool removal = false;  // an empty folder to remove, in its place in the order
    // The entry: in a folder that `folder` holds, or that `holder` keeps open.
    std::shared_ptr<const fs::KeptFolder> folder;
    fs::HeldEntry held;  // its folder's descriptor unless `folder` holds it; its name and path
    std::shared_ptr<const void> holder;
    Done done;
    QuarantineMoveResult result;
    bool decided = false;  // the result is known before the group runs
    bool ready = false;    // checked; its line is to go, or went, to the disk before its move
    std::uint64_t size = 0;
    std::string name;  // the item name
    int number = 0;    // the number its destination has after the item name
    QuarantineManifestEntry line;

    fs::EntryRef ref() const { return folder ? folder->entry(held.name, held.path) : held.ref(); }
};

QuarantineRun::QuarantineRun(std::filesystem::path batch_dir, std::string_view kind)
    : batch_(std::move(batch_dir)), kind_(kind) {}

QuarantineRun::~QuarantineRun() {
    finish();
}

std::shared_ptr<const fs::KeptFolder> QuarantineRun::hold(const fs::EntryRef& e,
                                                          std::optional<OsError>& error) {
    if (last_folder_ && last_folder_->holds_entry_of(e)) return last_folder_;
    if (holds_ >= g_group_holds.load()) run_group(/*last=*/false);
    auto folder = std::make_shared<const fs::KeptFolder>(e);
    // Out of descriptors: the group so far lets its own go.
    if (folder->error() && !items_.empty()) {
        run_group(/*last=*/false);
        folder = std::make_shared<const fs::KeptFolder>(e);
    }
    if (folder->error()) {
        error = folder->error();
        return nullptr;
    }
    ++holds_;
    last_folder_ = folder;
    return folder;
}

void QuarantineRun::push(Item item, bool new_hold) {
    if (new_hold && holds_ >= g_group_holds.load()) run_group(/*last=*/false);
    if (new_hold) ++holds_;
    items_.push_back(std::move(item));
    if (items_.size() >= g_group_items.load()) run_group(/*last=*/false);
}

void QuarantineRun::add_entry(const fs::EntryRef& source, Done done) {
    Item item;
    item.done = std::move(done);
    item.held = fs::HeldEntry{-1, std::string(source.name), std::string(source.path)};
    std::optional<OsError> error;
    item.folder = hold(source, error);
    if (!item.folder) {
        item.decided = true;
        item.result.status = QuarantineMoveStatus::Failed;
        item.result.error = error ? error->text() : os_error_text(oserr::kInvalidHandle);
    }
    push(std::move(item), /*new_hold=*/false);
}

void QuarantineRun::add_entry(const fs::HeldEntry& source, std::shared_ptr<const void> holder, Done done) {
    Item item;
    item.done = std::move(done);
    item.held = source;
    item.holder = std::move(holder);
    push(std::move(item), /*new_hold=*/true);
}

void QuarantineRun::add_file(const std::filesystem::path& source, Done done) {
    auto parent = std::make_shared<fs::ParentDir>(source);
    Item item;
    item.done = std::move(done);
    if (parent->error()) {
        item.decided = true;
        item.result.status = parent->missing() ? QuarantineMoveStatus::Skipped : QuarantineMoveStatus::Failed;
        if (!parent->missing()) item.result.error = parent->error()->text();
        push(std::move(item), /*new_hold=*/false);
        return;
    }
    const fs::EntryRef e = parent->entry();
    item.held = fs::HeldEntry{e.dir_fd, std::string(e.name), std::string(e.path)};
    item.holder = std::move(parent);
    push(std::move(item), /*new_hold=*/true);
}

void QuarantineRun::add_empty_dir_removal(const fs::EntryRef& folder) {
    Item item;
    item.removal = true;
    item.held = fs::HeldEntry{-1, std::string(folder.name), std::string(folder.path)};
    std::optional<OsError> error;
    item.folder = hold(folder, error);
    if (!item.folder) {
        // What is queued went first (hold ran the group), then the folder, in its order.
        (void)fs::remove_empty_dir(folder);
        return;
    }
    push(std::move(item), /*new_hold=*/false);
}

void set_quarantine_group_for_testing(std::size_t items, std::size_t holds) {
    g_group_items = items == 0 ? kGroupItems : items;
    g_group_holds = holds == 0 ? kGroupHolds : holds;
}

void QuarantineRun::finish() {
    run_group(/*last=*/true);
}

namespace {

// The checks before an item's line is written: a source that is gone is
// skipped without a line, and anything but a regular file (or a link to one)
// fails. True when the item is to move.
bool check_source(const fs::EntryRef& source, QuarantineMoveResult& r, std::uint64_t& size) {
    const fs::InfoResult own = fs::entry_info(source, /*follow_links=*/false);
    if (!own.error && own.info.kind == fs::FileKind::Missing) {
        r.status = QuarantineMoveStatus::Skipped;
        return false;
    }
    r.status = QuarantineMoveStatus::Failed;
    // A link is taken when it leads to a regular file: the link itself moves,
    // never what it leads to. A dangling link is no file either.
    r.link = !own.error && own.info.kind == fs::FileKind::Symlink;
    const fs::InfoResult info = r.link ? fs::entry_info(source, /*follow_links=*/true) : own;
    if (info.error) {
        r.error = info.error->text();
        return false;
    }
    if (info.info.kind != fs::FileKind::Regular) {
        r.error = "不是文件：" + std::string(source.path);
        return false;
    }
    size = info.info.size;
    return true;
}

}  // namespace

void QuarantineRun::run_group(bool last) {
    const std::filesystem::path manifest = manifest_of(batch_);
    const std::string manifest_text = path_to_utf8(manifest);
    // Names the lines of this group give, free until their items move.
    std::set<std::string> taken;
    std::string pending;
    std::optional<OsError> batch_error;
    for (Item& item : items_) {
        if (item.removal || item.decided) continue;
        if (!check_source(item.ref(), item.result, item.size)) continue;
        if (!batch_made_ && !batch_error) {
            batch_error = fs::create_directories(batch_);
            batch_made_ = !batch_error;
        }
        if (batch_error) {
            item.result.error = batch_error->text();
            continue;
        }
        const std::filesystem::path origin = path_from_utf8(item.ref().path);
        item.name = quarantine_item_name(origin);
        const auto dest = free_destination(batch_, item.name, item.number, &taken);
        taken.insert(path_to_utf8(dest.filename()));
        item.line = manifest_entry(origin, dest, kind_, item.size);
        pending += line_as(item.line, QuarantineLineState::Pending);
        item.ready = true;
    }
    if (!pending.empty()) {
        if (auto err = fs::append_lines(manifest, pending, /*to_disk=*/true)) {
            // Without its line on the disk nothing moves.
            for (Item& item : items_) {
                if (!item.ready) continue;
                item.ready = false;
                item.result.error = quarantine_record_error(*err);
            }
        } else {
            unflushed_ = false;
            fs::run_step_hook(fs::FsStep::RecordWritten, manifest_text);
        }
    }

    std::string after;  // the lines that say how each move went
    bool moved_any = false;
    for (Item& item : items_) {
        if (item.removal) {
            // Succeeds only once everything below it has gone.
            (void)fs::remove_empty_dir(item.ref());
            continue;
        }
        if (!item.ready) continue;
        moved_any = true;
        QuarantineMoveResult& r = item.result;
        const fs::EntryRef source = item.ref();
        for (;;) {
            const auto& dest = item.line.quarantine_path;
            const fs::MoveResult m =
                r.link ? fs::move_link_no_replace(source, dest) : fs::move_file_no_replace(source, dest);
            if (!m.error) {
                r.status = QuarantineMoveStatus::Moved;
                r.destination = dest;
                r.bytes = item.size;
                after += line_as(item.line, QuarantineLineState::Moved);
                break;
            }
            after += line_as(item.line, QuarantineLineState::NotMoved);
            // The copy was taken back: the file stays where it was, and fails.
            if (m.source_not_removed) {
                r.error = m.error->text();
                break;
            }
            if (is_exists_error(*m.error)) {
                // Taken since its line was written (by another run sharing
                // this batch folder, or a race): the next number, nothing is
                // ever replaced, and its line is on the disk before the move.
                ++item.number;
                item.line.quarantine_path = free_destination(batch_, item.name, item.number, &taken);
                taken.insert(path_to_utf8(item.line.quarantine_path.filename()));
                if (auto err = append_as(batch_, item.line, QuarantineLineState::Pending)) {
                    r.error = quarantine_record_error(*err);
                    break;
                }
                continue;
            }
            if (!m.rename_error) {
                r.status = QuarantineMoveStatus::Skipped;  // vanished under our feet
                break;
            }
            r.error = "隔离失败：" + m.rename_error->text() + "；复制兜底失败：" + m.error->text();
            break;
        }
    }
    if (moved_any) fs::run_step_hook(fs::FsStep::BeforeSettle, manifest_text);
    // The moved items have their lines already: these only say how it went,
    // and go to the disk with the next group's lines, or now at the end.
    if (!after.empty() || (last && unflushed_)) {
        const bool written = !fs::append_lines(manifest, after, /*to_disk=*/last);
        unflushed_ = written ? !last : unflushed_ || !after.empty();
    }

    // The holds go with the group.
    std::vector<Item> done;
    done.swap(items_);
    last_folder_.reset();
    holds_ = 0;
    for (Item& item : done)
        if (!item.removal && item.done) item.done(item.result);
}

QuarantineMoveResult quarantine_move_entry(const fs::EntryRef& source, const std::filesystem::path& batch_dir,
                                           std::string_view kind) {
    QuarantineMoveResult r;
    QuarantineRun run(batch_dir, kind);
    run.add_entry(source, [&](const QuarantineMoveResult& m) { r = m; });
    run.finish();
    return r;
}

QuarantineMoveResult quarantine_move_file(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind) {
    QuarantineMoveResult r;
    QuarantineRun run(batch_dir, kind);
    run.add_file(source, [&](const QuarantineMoveResult& m) { r = m; });
    run.finish();
    return r;
}

QuarantinePathResult quarantine_move_path(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind) {
    QuarantinePathResult r;
    fs::InfoResult info = fs::file_info(source, /*follow_links=*/true);
    if (!info.error && info.info.kind == fs::FileKind::Missing) return r;
    if (info.error) {
        r.error = info.error->text();
        return r;
    }
    if (info.info.kind != fs::FileKind::Directory) {
        QuarantineMoveResult m = quarantine_move_file(source, batch_dir, kind);
        if (m.status == QuarantineMoveStatus::Failed) r.error = m.error;
        r.moved = m.status == QuarantineMoveStatus::Moved ? 1 : 0;
        return r;
    }
    if (auto err = fs::create_directories(batch_dir)) {
        r.error = err->text();
        return r;
    }

    std::uint64_t files = 0;
    WalkOptions opt;
    opt.stat_files = false;
    opt.fill_path = false;
    opt.follow_root_link = false;
    walk_directory(source, opt, [&](const WalkEntry& e) {
        if (e.kind == WalkKind::Regular) ++files;
        return WalkAction::Continue;
    });

    const fs::ParentDir parent(source);
    if (parent.error()) {
        if (!parent.missing()) r.error = parent.error()->text();
        return r;
    }
    const std::string manifest_text = path_to_utf8(manifest_of(batch_dir));
    const std::string name = quarantine_item_name(source);
    int n = 0;
    QuarantineManifestEntry line = manifest_entry(source, free_destination(batch_dir, name, n), kind, 0);
    // As a file's: the line on the disk first, and a folder whose line
    // cannot be written stays where it is.
    for (;;) {
        if (auto err = append_as(batch_dir, line, QuarantineLineState::Pending)) {
            r.error = quarantine_record_error(*err);
            return r;
        }
        fs::run_step_hook(fs::FsStep::RecordWritten, manifest_text);
        auto err = fs::rename_no_replace(parent.entry(), line.quarantine_path);
        if (!err) break;
        (void)append_as(batch_dir, line, QuarantineLineState::NotMoved);
        if (is_exists_error(*err)) {
            ++n;
            line.quarantine_path = free_destination(batch_dir, name, n);
            continue;
        }
        r.error = "隔离目录失败：" + err->text() + "；为避免误删，已保留原目录";
        return r;
    }
    fs::run_step_hook(fs::FsStep::Placed, path_to_utf8(line.quarantine_path));
    fs::run_step_hook(fs::FsStep::BeforeSettle, manifest_text);
    (void)append_as(batch_dir, line, QuarantineLineState::Moved);
    r.moved = files == 0 ? 1 : files;
    return r;
}

std::string quarantine_summary(std::uint64_t moved, std::uint64_t failed,
                               const std::filesystem::path& batch_dir) {
    return "已隔离 " + decimal(moved) + " 个对象，失败 " + decimal(failed) + " 个；可在安全目录恢复：" +
           path_to_utf8(batch_dir);
}

}  // namespace brenvo
