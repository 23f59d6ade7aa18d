#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/linux/read_file.h"
#include "platform/native_services.h"
#include "platform/system_info.h"

namespace brenvo {
namespace {

// /proc/meminfo and /proc/stat take a few kilobytes, stat a line for each
// processor and interrupt.
std::string read_small_file(const std::filesystem::path& path) {
    return linuxfs::read_whole_file(path.string(), 16u << 20);
}

std::string_view skip_spaces(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Reads one unsigned decimal at the front of `s` and advances past it.
bool take_number(std::string_view& s, std::uint64_t& value) {
    s = skip_spaces(s);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr == s.data()) return false;
    s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
    return true;
}

bool is_all_digits(const char* name) {
    if (*name == '\0') return false;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

class ProcSystemInfo : public SystemInfo {
public:
    explicit ProcSystemInfo(std::filesystem::path root) : root_(std::move(root)) {}

    MemoryTotals memory() override { return procfs::parse_meminfo(read_small_file(root_ / "meminfo")); }

    CpuTimes cpu_times() override { return procfs::parse_stat(read_small_file(root_ / "stat")); }

    std::vector<std::uint32_t> process_ids() override {
        std::vector<std::uint32_t> ids;
        DIR* dir = ::opendir(root_.c_str());
        if (!dir) return ids;
        while (dirent* e = ::readdir(dir)) {
            if (!is_all_digits(e->d_name)) continue;
            std::uint32_t id = 0;
            std::string_view name(e->d_name);
            auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
            if (ec == std::errc() && ptr == name.data() + name.size()) ids.push_back(id);
        }
        ::closedir(dir);
        return ids;
    }

    std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(::getpid()); }

    std::vector<ProcessImage> process_images() override {
        std::vector<ProcessImage> out;
        for (std::uint32_t pid : process_ids()) {
            const std::string link = (root_ / std::to_string(pid) / "exe").string();
            std::string target(4096, '\0');
            const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
            if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) continue;
            target.resize(static_cast<std::size_t>(n));
            // The kernel marks a file removed while it runs.
            constexpr std::string_view kDeleted = " (deleted)";
            if (target.size() > kDeleted.size() &&
                target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
                target.resize(target.size() - kDeleted.size());
            out.push_back({pid, std::filesystem::path(std::move(target))});
        }
        return out;
    }

private:
    std::filesystem::path root_;
};

}  // namespace

namespace procfs {

MemoryTotals parse_meminfo(std::string_view text) {
    MemoryTotals m;
    std::uint64_t free_kb = 0;
    bool have_available = false;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view rest = line.substr(colon + 1);
        std::uint64_t kb = 0;
        if (!take_number(rest, kb)) continue;
        if (key == "MemTotal") {
            m.total_bytes = kb * 1024;
        } else if (key == "MemAvailable") {
            m.available_bytes = kb * 1024;
            have_available = true;
        } else if (key == "MemFree") {
            free_kb = kb;
        }
    }
    if (!have_available) m.available_bytes = free_kb * 1024;
    if (m.available_bytes > m.total_bytes) m.available_bytes = m.total_bytes;
    return m;
}

CpuTimes parse_stat(std::string_view text) {
    CpuTimes t;
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.substr(0, 4) != "cpu " && line.substr(0, 4) != "cpu\t") return t;
    line.remove_prefix(4);
    // user nice system idle iowait irq softirq steal; guest time is already
    // part of user time and is not added again.
    std::uint64_t f[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (!take_number(line, f[i])) break;
    }
    t.busy = f[0] + f[1] + f[2] + f[5] + f[6] + f[7];
    t.idle = f[3] + f[4];
    return t;
}

std::unique_ptr<SystemInfo> make_system_info(const std::filesystem::path& proc_root) {
    return std::make_unique<ProcSystemInfo>(proc_root);
}

}  // namespace procfs

// Never destroyed: detached workers may still read it while the process exits.
SystemInfo& native::system_info() {
    static SystemInfo* real = new ProcSystemInfo("/proc");
    return *real;
}

}  // namespace brenvo
