#include "system/software_inventory.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/unicode.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "platform/registry.h"

namespace brenvo {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Seconds between 1601-01-01 and 1970-01-01 (UTC).
constexpr std::int64_t kFiletimeEpochSeconds = 11644473600LL;

bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(std::int64_t y, int m) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

bool valid_date(std::int64_t y, int m, int d) {
    return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

std::string date_text(std::int64_t y, int m, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
    return buf;
}

std::string read_text(const RegistryKey& key, std::string_view name) {
    return registry_text_value(read_registry_string(key, name));
}

// Every key as it reads; `listed` says whether the list shows it.
std::optional<SoftwareItem> read_entry(const RegistryKey& root, RegistryRoot view, const std::string& name,
                                       bool* listed) {
    RegResult<RegistryKey> opened = root.open_subkey(name, RegistryAccess::Read);
    if (!opened.ok()) return std::nullopt;
    const RegistryKey& key = opened.value;
    SoftwareItem item;
    item.display_name = read_text(key, "DisplayName");
    item.uninstall_string = read_text(key, "UninstallString");
    item.quiet_uninstall_string = read_text(key, "QuietUninstallString");
    const std::uint32_t no_remove = read_registry_dword(key, "NoRemove").value_or(0);
    *listed = !(no_remove == 1 || item.display_name.empty() ||
                (item.uninstall_string.empty() && item.quiet_uninstall_string.empty()));
    item.display_version = read_text(key, "DisplayVersion");
    item.publisher = read_text(key, "Publisher");
    item.install_location = read_text(key, "InstallLocation");
    item.display_icon = read_text(key, "DisplayIcon");
    std::optional<std::uint32_t> size = read_registry_dword(key, "EstimatedSize");
    if (size && *size != 0) item.estimated_size_kb = size;
    item.root_label = std::string(registry_root_label(view));
    item.registry_key = std::string(kUninstallKeyPath) + "\\" + name;
    std::optional<std::uint64_t> last_write;
    if (RegResult<RegistryKeyInfo> info = key.info(); info.ok()) last_write = info.value.last_write;
    if (auto date = install_date_of(read_text(key, "InstallDate"), last_write)) {
        item.install_date = std::move(date->date);
        item.install_time = date->time;
    }
    return item;
}

constexpr std::array<std::string_view, 9> kAuxiliaryWords = {
    "uninstall", "unins", "setup", "update", "updater", "helper", "crash", "reporter", "service"};

// The last name of a path written with either separator; empty for a path
// that ends in a separator, "." or "..".
std::string_view file_name_of(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (name == "." || name == "..") return {};
    return name;
}

std::string_view stem_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace

std::optional<InstallDate> install_date_from_text(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
        if (digits.size() == 8) break;
    }
    if (digits.size() < 8) return std::nullopt;
    auto number = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) v = v * 10 + (digits[i] - '0');
        return v;
    };
    const int y = number(0, 4), m = number(4, 2), d = number(6, 2);
    if (!valid_date(y, m, d)) return std::nullopt;
    return InstallDate{date_text(y, m, d), days_from_civil(y, m, d) * kSecondsPerDay};
}

std::optional<InstallDate> install_date_from_filetime(std::uint64_t filetime) {
    // FileTimeToSystemTime refuses times with the top bit set.
    if (filetime == 0 || filetime >= (1ULL << 63)) return std::nullopt;
    const std::int64_t unix_seconds =
        static_cast<std::int64_t>(filetime / 10000000ULL) - kFiletimeEpochSeconds;
    std::int64_t days = unix_seconds / kSecondsPerDay;
    std::int64_t rest = unix_seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    std::int64_t y = 0;
    int m = 0, d = 0;
    civil_from_days(days, y, m, d);
    return InstallDate{date_text(y, m, d), days * kSecondsPerDay + rest};
}

std::optional<InstallDate> install_date_of(std::string_view install_date_text,
                                           std::optional<std::uint64_t> last_write) {
    if (auto from_text = install_date_from_text(install_date_text)) return from_text;
    if (last_write) return install_date_from_filetime(*last_write);
    return std::nullopt;
}

void sort_software_inventory(std::vector<SoftwareItem>& items) {
    struct Keyed {
        std::string name;
        SoftwareItem item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (auto& it : items) keyed.push_back({unicode_lower(it.display_name), std::move(it)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.item.install_time != b.item.install_time) return a.item.install_time > b.item.install_time;
        return a.name < b.name;
    });
    items.clear();
    for (auto& k : keyed) items.push_back(std::move(k.item));
}

namespace {

std::vector<SoftwareItem> read_uninstall_keys(bool listed_only) {
    std::vector<SoftwareItem> items;
    for (RegistryRoot view : {RegistryRoot::Hklm64, RegistryRoot::Hklm32, RegistryRoot::Hkcu}) {
        RegResult<RegistryKey> root = open_registry_key(view, kUninstallKeyPath, RegistryAccess::Read);
        if (!root.ok()) continue;
        SubkeyEnumeration names(root.value);
        while (std::optional<std::string> name = next_subkey_name(names)) {
            bool listed = false;
            std::optional<SoftwareItem> item = read_entry(root.value, view, *name, &listed);
            if (item && (listed || !listed_only)) items.push_back(std::move(*item));
        }
    }
    return items;
}

}  // namespace

std::vector<SoftwareItem> read_software_inventory() {
    std::vector<SoftwareItem> items = read_uninstall_keys(/*listed_only=*/true);
    sort_software_inventory(items);
    return items;
}

std::vector<SoftwareItem> read_every_uninstall_entry() {
    return read_uninstall_keys(/*listed_only=*/false);
}

std::string normalize_program_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8(name, pos);
        if (!is_unicode_alphanumeric(cp)) continue;
        out += unicode_lower(name.substr(start, pos - start));
    }
    return out;
}

ProgramFileMatch program_file_match(const SoftwareItem& item, std::string_view candidate) {
    ProgramFileMatch m;
    m.stem = unicode_lower(stem_of(file_name_of(candidate)));
    for (std::string_view word : kAuxiliaryWords) {
        if (m.stem.find(word) != std::string::npos) {
            m.auxiliary = true;
            break;
        }
    }
    const std::string n = normalize_program_name(item.display_name);
    const std::string s = normalize_program_name(m.stem);
    if (s.empty()) {
        m.match_class = 2;
    } else if (s == n) {
        m.match_class = 0;
    } else if (n.find(s) != std::string::npos || s.find(n) != std::string::npos) {
        m.match_class = 1;
    } else {
        m.match_class = 2;
    }
    m.distance = s.size() > n.size() ? s.size() - n.size() : n.size() - s.size();
    return m;
}

ProgramFileMatch program_file_match(const SoftwareItem& item, const std::filesystem::path& candidate) {
    return program_file_match(item, std::string_view(path_text(candidate)));
}

}  // namespace brenvo
