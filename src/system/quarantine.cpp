#include "system/quarantine.h"

#include <cstdio>
#include <nlohmann/json.hpp>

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
// name-1, name-2, ...); `n` is left at the number taken. The one numbering of
// the quarantine: unique_quarantine_path and the movers search with it.
std::filesystem::path free_destination(const std::filesystem::path& batch, const std::string& name, int& n) {
    for (;; ++n) {
        auto p = batch / path_from_utf8(n == 0 ? name : name + "-" + std::to_string(n));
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
    const std::string text = path_text(entry.original_path);
    j["original_path"] = text;
    j["quarantine_path"] = path_text(entry.quarantine_path);
    j["kind"] = entry.kind;
    j["bytes"] = entry.bytes;
    // The text above lost what is not UTF-8, so two such names could read the
    // same: the exact path then follows, every byte recoverable.
    if (path_from_utf8(std::string_view(text)).native() != entry.original_path.native())
        j["original_path_bytes"] = percent_escaped(exact_bytes(entry.original_path.native()));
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
    int n = 0;
    return free_destination(batch_dir, quarantine_item_name(source), n);
}

QuarantineMoveResult quarantine_move_entry(const fs::EntryRef& source, const std::filesystem::path& batch_dir,
                                           std::string_view kind) {
    QuarantineMoveResult r;
    const fs::InfoResult own = fs::entry_info(source, /*follow_links=*/false);
    if (!own.error && own.info.kind == fs::FileKind::Missing) {
        r.status = QuarantineMoveStatus::Skipped;
        return r;
    }
    r.status = QuarantineMoveStatus::Failed;
    // A link is taken when it leads to a regular file: the link itself moves,
    // never what it leads to. A dangling link is no file either.
    r.link = !own.error && own.info.kind == fs::FileKind::Symlink;
    const fs::InfoResult info = r.link ? fs::entry_info(source, /*follow_links=*/true) : own;
    if (info.error) {
        r.error = info.error->text();
        return r;
    }
    if (info.info.kind != fs::FileKind::Regular) {
        r.error = "不是文件：" + std::string(source.path);
        return r;
    }
    if (auto err = fs::create_directories(batch_dir)) {
        r.error = err->text();
        return r;
    }
    const std::filesystem::path origin = path_from_utf8(source.path);
    const std::string name = quarantine_item_name(origin);
    // A taken name (an earlier run sharing this batch folder, or a race)
    // moves on to the next number; nothing is ever replaced.
    for (int n = 0;; ++n) {
        const auto dest = free_destination(batch_dir, name, n);
        const fs::MoveResult m =
            r.link ? fs::move_link_no_replace(source, dest) : fs::move_file_no_replace(source, dest);
        if (!m.error) {
            write_manifest(batch_dir, origin, dest, kind, info.info.size);
            r.status = QuarantineMoveStatus::Moved;
            r.destination = dest;
            r.bytes = info.info.size;
            return r;
        }
        // The copy was taken back: the file stays where it was, and fails.
        if (m.source_not_removed) {
            r.error = m.error->text();
            return r;
        }
        if (is_exists_error(*m.error)) continue;
        if (!m.rename_error) {
            r.status = QuarantineMoveStatus::Skipped;  // vanished under our feet
            return r;
        }
        r.error = "隔离失败：" + m.rename_error->text() + "；复制兜底失败：" + m.error->text();
        return r;
    }
}

QuarantineMoveResult quarantine_move_file(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind) {
    const fs::ParentDir parent(source);
    if (parent.error()) {
        QuarantineMoveResult r;
        r.status = parent.missing() ? QuarantineMoveStatus::Skipped : QuarantineMoveStatus::Failed;
        if (!parent.missing()) r.error = parent.error()->text();
        return r;
    }
    return quarantine_move_entry(parent.entry(), batch_dir, kind);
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
    const std::string name = quarantine_item_name(source);
    for (int n = 0;; ++n) {
        const auto dest = free_destination(batch_dir, name, n);
        auto err = fs::rename_no_replace(parent.entry(), dest);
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

std::string quarantine_summary(std::uint64_t moved, std::uint64_t failed,
                               const std::filesystem::path& batch_dir) {
    return "已隔离 " + decimal(moved) + " 个对象，失败 " + decimal(failed) + " 个；可在安全目录恢复：" +
           path_to_utf8(batch_dir);
}

}  // namespace brenvo
