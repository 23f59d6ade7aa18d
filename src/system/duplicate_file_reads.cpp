// Opening and reading the candidates, for both content passes: every read
// asks for cancellation and for an injected fault first, and a file that no
// longer has the length or the identity the scan saw fails.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/path_util.h"
#include "platform/utf8_path.h"
#include "system/duplicate_scan_internal.h"

namespace brenvo::dupes {

namespace {

std::mutex g_fault_mutex;
HashFaultHook g_fault_hook;
std::atomic<bool> g_fault_set{false};  // spares every read the lock

}  // namespace

namespace scan_internal {

bool injected_fault(const std::string& path_text, HashStep step, std::uint64_t offset) {
    if (!g_fault_set.load(std::memory_order_acquire)) return false;
    const std::filesystem::path p = path_from_utf8(std::string_view(path_text));
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    return g_fault_hook && g_fault_hook(p, step, offset);
}

// A 64-bit digest of a few bytes (the xxHash64 construction), to sort reads
// into those that may be equal. It only ever tells bytes apart: reads with
// equal digests are compared byte for byte before they count as equal.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                        kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;
inline std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint64_t mix(std::uint64_t acc, std::uint64_t in) {
    return rotl(acc + in * kP2, 31) * kP1;
}
std::uint64_t bytes_digest(const char* p, std::size_t n) {
    const char* const end = p + n;
    std::uint64_t h;
    if (n >= 32) {
        std::uint64_t v1 = kP1 + kP2, v2 = kP2, v3 = 0, v4 = 0 - kP1;
        for (; p + 32 <= end; p += 32) {
            v1 = mix(v1, load64(p));
            v2 = mix(v2, load64(p + 8));
            v3 = mix(v3, load64(p + 16));
            v4 = mix(v4, load64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        for (std::uint64_t v : {v1, v2, v3, v4}) h = (h ^ mix(0, v)) * kP1 + kP4;
    } else {
        h = kP5;
    }
    h += n;
    for (; p + 8 <= end; p += 8) h = rotl(h ^ mix(0, load64(p)), 27) * kP1 + kP4;
    if (p + 4 <= end) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        h = rotl(h ^ (std::uint64_t{v} * kP1), 23) * kP2 + kP3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (static_cast<unsigned char>(*p) * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    return h ^ (h >> 32);
}

namespace {

void count_read(Reader& r, fs::ReadSource source) {
    ++r.tally.reads;
    if (source == fs::ReadSource::Memory) ++r.tally.from_memory;
    if (source == fs::ReadSource::Device) ++r.tally.from_device;
    if (r.shown != nullptr) r.shown->show(r.tally);
}

}  // namespace

// Reads `size` bytes at `offset` of `f` into `into`, in reads of at most one
// piece, each after asking for cancellation and for an injected fault; the
// end of the file before `size` bytes is a failure (the file changed).
ReadEnd read_exactly(const Slot& slot, const fs::SequentialFile& f, char* into, std::uint64_t size,
                     std::uint64_t offset, Reader& r, const ScanHooks& hooks) {
    std::uint64_t done = 0;
    do {
        if (r.between_reads) r.between_reads();
        if (hooks.cancelled()) return ReadEnd::Cancelled;
        if (injected_fault(*slot.path, HashStep::Read, offset + done)) return ReadEnd::Failed;
        fs::ReadSource source = fs::ReadSource::Unknown;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kPiece));
        const std::int64_t got = f.read_at(into + done, want, offset + done, &source);
        if (got <= 0) return ReadEnd::Failed;
        done += static_cast<std::uint64_t>(got);
        r.tally.work += static_cast<std::uint64_t>(got);
        count_read(r, source);
    } while (done < size);
    return ReadEnd::Done;
}

// The read after the last byte must find the end: a file that grew since the
// walk is not the file that was measured.
ReadEnd read_end(const Slot& slot, const fs::SequentialFile& f, Reader& r, const ScanHooks& hooks) {
    if (r.between_reads) r.between_reads();
    if (hooks.cancelled()) return ReadEnd::Cancelled;
    if (injected_fault(*slot.path, HashStep::Read, slot.size)) return ReadEnd::Failed;
    char byte;
    fs::ReadSource source = fs::ReadSource::Unknown;
    const std::int64_t got = f.read_at(&byte, 1, slot.size, &source);
    count_read(r, source);
    return got == 0 ? ReadEnd::Done : ReadEnd::Failed;
}

std::vector<WalkRoot> walk_roots(const std::vector<std::filesystem::path>& roots) {
    std::vector<WalkRoot> out;
    for (const auto& r : roots) {
        std::string text = path_to_system_text(r);
        while (text.size() > 1 && is_path_separator(text.back())) text.pop_back();
        out.push_back({r, std::move(text)});
    }
    return out;
}

// Opens a walked file by its path; a file deeper than a path the system takes
// in one call is opened as the walk reached it: from the innermost root that
// holds it, one folder at a time, never through a link below the root.
bool open_walked(const std::string& path, const std::vector<WalkRoot>& roots, fs::SequentialFile& f) {
    if (!fs::path_too_long_to_open(path)) return f.open(path);
    const WalkRoot* root = nullptr;
    for (const WalkRoot& r : roots) {
        const std::size_t n = r.text.size();
        const bool holds = path.size() > n + 1 && path.compare(0, n, r.text) == 0 &&
                           (is_path_separator(path[n]) || (n > 0 && is_path_separator(r.text.back())));
        if (holds && (root == nullptr || n > root->text.size())) root = &r;
    }
    if (root == nullptr) return false;
    std::string_view below = std::string_view(path).substr(root->text.size());
    while (!below.empty() && is_path_separator(below.front())) below.remove_prefix(1);
    const std::size_t last = below.find_last_of(kPathSeparators);
    const std::string_view name = last == std::string_view::npos ? below : below.substr(last + 1);
    const std::string_view folders =
        last == std::string_view::npos ? std::string_view() : below.substr(0, last);
    if (name.empty()) return false;
    const fs::RootedDir dir(root->path, path_from_utf8(folders));
    if (!dir.ok()) return false;
    return f.open(dir.entry(name).ref());
}

// Opens a slot's file again for the second pass; it must still be the file
// the first pass read.
bool reopen(const Slot& slot, const std::vector<WalkRoot>& roots, fs::SequentialFile& f, Reader& r) {
    if (injected_fault(*slot.path, HashStep::Open, 0) || !open_walked(*slot.path, roots, f)) return false;
    r.tally.work += kOpenWork;
    return f.stamp() == slot.file.stamp();
}

}  // namespace scan_internal

void set_hash_fault_for_testing(HashFaultHook hook) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_fault_hook = std::move(hook);
    g_fault_set.store(static_cast<bool>(g_fault_hook), std::memory_order_release);
}

}  // namespace brenvo::dupes
