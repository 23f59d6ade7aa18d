#include "system/quarantine.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/sha256.h"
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

std::filesystem::path numbered(const std::filesystem::path& batch, const std::string& name, int n) {
    return n == 0 ? batch / name : batch / (name + "-" + std::to_string(n));
}

void write_manifest(const std::filesystem::path& batch, const std::filesystem::path& source,
                    const std::filesystem::path& dest, std::string_view kind, std::uint64_t bytes) {
    QuarantineManifestEntry e;
    e.created_at = rfc3339_local(system_clock().now());
    e.original_path = source;
    e.quarantine_path = dest;
    e.kind = std::string(kind);
    e.bytes = bytes;
    (void)append_quarantine_manifest(batch, e);
}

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
    j["original_path"] = path_text(entry.original_path);
    j["quarantine_path"] = path_text(entry.quarantine_path);
    j["kind"] = entry.kind;
    j["bytes"] = entry.bytes;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<OsError> append_quarantine_manifest(const std::filesystem::path& batch_dir,
                                                  const QuarantineManifestEntry& entry) {
    return fs::append_to_file(batch_dir / kManifestName, quarantine_manifest_line(entry));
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
    const std::string name = quarantine_item_name(source);
    for (int n = 0;; ++n) {
        auto p = numbered(batch_dir, name, n);
        if (!fs::path_exists(p)) return p;
    }
}

QuarantineMoveResult quarantine_move_file(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind) {
    QuarantineMoveResult r;
    fs::InfoResult info = fs::file_info(source, /*follow_links=*/true);
    if (!info.error && info.info.kind == fs::FileKind::Missing) {
        r.status = QuarantineMoveStatus::Skipped;
        return r;
    }
    r.status = QuarantineMoveStatus::Failed;
    if (info.error) {
        r.error = info.error->text();
        return r;
    }
    if (info.info.kind != fs::FileKind::Regular) {
        r.error = "不是文件：" + source.string();
        return r;
    }
    if (auto err = fs::create_directories(batch_dir)) {
        r.error = err->text();
        return r;
    }
    const std::uint64_t bytes = info.info.size;
    const std::string name = quarantine_item_name(source);

    // A taken name (an earlier run sharing this batch folder, or a race)
    // moves on to the next number; nothing is ever replaced.
    int n = 0;
    std::optional<OsError> rename_err;
    for (;; ++n) {
        auto dest = numbered(batch_dir, name, n);
        if (fs::path_exists(dest)) continue;
        auto err = fs::rename_no_replace(source, dest);
        if (!err) {
            write_manifest(batch_dir, source, dest, kind, bytes);
            r.status = QuarantineMoveStatus::Moved;
            r.destination = dest;
            return r;
        }
        if (is_exists_error(*err)) continue;
        if (err->code == oserr::kFileNotFound && !fs::path_exists(source)) {
            r.status = QuarantineMoveStatus::Skipped;  // vanished under our feet
            return r;
        }
        rename_err = err;
        break;
    }

    // Across volumes, or a file another program holds: copy it into place,
    // then remove the source. The source goes only once the copy is safe.
    for (;; ++n) {
        auto dest = numbered(batch_dir, name, n);
        if (fs::path_exists(dest)) continue;
        auto err = fs::copy_file_no_replace(source, dest);
        if (err && is_exists_error(*err)) continue;
        if (err) {
            r.error = "隔离失败：" + rename_err->text() + "；复制兜底失败：" + err->text();
            return r;
        }
        if (auto rm = fs::remove_file(source)) {
            r.error = rm->text();
            return r;
        }
        write_manifest(batch_dir, source, dest, kind, bytes);
        r.status = QuarantineMoveStatus::Moved;
        r.destination = dest;
        return r;
    }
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

    const std::string name = quarantine_item_name(source);
    for (int n = 0;; ++n) {
        auto dest = numbered(batch_dir, name, n);
        if (fs::path_exists(dest)) continue;
        auto err = fs::rename_no_replace(source, dest);
        if (err && is_exists_error(*err)) continue;
        if (err) {
            r.error = "隔离目录失败：" + err->text() + "；为避免误删，已保留原目录";
            return r;
        }
        write_manifest(batch_dir, source, dest, kind, 0);
        r.moved = files == 0 ? 1 : files;
        return r;
    }
}

}  // namespace brenvo
