#pragma once
// The junk, privacy-trace and drive-C locations as the fixture states them
// (tests/fixtures/tables/junk_locations.tsv), placed in the Windows
// environment a test has set up, so that a test of the scans derives what
// they list from the table instead of counting rows of its own.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_env.h"
#include "unit/table_fixtures.h"

namespace brenvo::test {

struct JunkTableRow {
    std::string kind;      // "junk", "privacy" or "cdrive"
    std::string variable;  // the environment variable of its folder
    std::string category;
    std::filesystem::path path;    // empty when the variable is not set
    bool browser_profile = false;  // a cache of one browser profile
};

// Every row of the table, in its order; `placed`: with its path in this
// environment.
inline std::vector<JunkTableRow> junk_table(bool placed = true) {
    std::vector<JunkTableRow> out;
    for (const TableRow& row : read_table("junk_locations.tsv", 5)) {
        JunkTableRow r{row[0], row[2], row[4], {}, false};
        if (const std::optional<std::filesystem::path> base =
                placed ? windows_env_folder(row[2]) : std::nullopt)
            r.path = row[3] == "-" ? *base : join_windows_subpath(*base, row[3]);
        r.browser_profile = row[0] == "junk" && (row[3].find("\\User Data\\") != std::string::npos ||
                                                 row[3].find("\\Firefox\\Profiles\\") != std::string::npos);
        out.push_back(std::move(r));
    }
    return out;
}

// The rows of `kinds` a scan lists in this environment, in table order: those
// whose variable is set, a browser profile's only where that profile's folder
// exists, and of rows naming one place the first only (privacy traces are
// never merged with the others).
inline std::vector<JunkTableRow> junk_table_listed(std::initializer_list<std::string_view> kinds) {
    std::vector<JunkTableRow> out;
    for (JunkTableRow& r : junk_table()) {
        bool wanted = false;
        for (std::string_view k : kinds) wanted = wanted || r.kind == k;
        if (!wanted || r.path.empty()) continue;
        if (r.browser_profile && !std::filesystem::is_directory(r.path.parent_path())) continue;
        bool again = false;
        for (const JunkTableRow& kept : out)
            again = again || (r.kind != "privacy" && kept.kind != "privacy" &&
                              kept.path.lexically_normal() == r.path.lexically_normal());
        if (!again) out.push_back(std::move(r));
    }
    return out;
}

inline std::vector<std::string> categories_of(const std::vector<JunkTableRow>& rows) {
    std::vector<std::string> out;
    for (const JunkTableRow& r : rows) out.push_back(r.category);
    return out;
}

}  // namespace brenvo::test
