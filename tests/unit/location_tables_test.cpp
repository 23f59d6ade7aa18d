// The fixed location tables of the cleaning tools and the software and
// startup managers, checked against fixtures that state each table as it is
// meant to read (tests/fixtures/tables): the junk, privacy-trace and drive-C
// locations, the registry roots of the uninstall-entry readers and the places
// the startup inventory reads. Each is reached as the program reaches it: a
// fixture profile holds data in every listed place (and in a few places that
// are not listed), and the scan or inventory must find each listed one, with
// its category or source, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/clean/cdrive.h"
#include "backend/clean/junk.h"
#include "backend/clean/registry_clean.h"
#include "backend/startup/startup_items.h"
#include "fakes/startup_profile.h"
#include "fakes/test_registry.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/dir_walker.h"
#include "system/software_inventory.h"
#include "unit/table_fixtures.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::read_table;
using test::write_file;

// The view a fixture row names: hive and view flag.
RegistryRoot view_of(const std::string& hive, const std::string& view) {
    if (hive == "HKEY_LOCAL_MACHINE" && view == "64") return RegistryRoot::Hklm64;
    if (hive == "HKEY_LOCAL_MACHINE" && view == "32") return RegistryRoot::Hklm32;
    EXPECT_EQ(hive, "HKEY_CURRENT_USER");
    EXPECT_EQ(view, "none");
    return RegistryRoot::Hkcu;
}

// A place of the fixture profile: the variable's folder joined with the sub-path.
fs::path place(const std::string& variable, const std::string& subpath) {
    auto base = windows_env_folder(variable);
    EXPECT_TRUE(base) << variable;
    if (!base) return {};
    return subpath == "-" ? *base : join_windows_subpath(*base, subpath);
}

// ---------------------------------------------------------------- junk and drive C

class JunkLocationTable : public ::testing::Test {
protected:
    JunkLocationTable() {
        // Each variable names its own folder, so no two rows share a path.
        for (const char* v : {"TEMP", "LOCALAPPDATA", "APPDATA", "WINDIR", "PROGRAMDATA"}) {
            fs::create_directories(tmp / v);
            env.set(v, path_to_utf8(tmp / v));
        }
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        set_windows_environment_for_testing(&env);
        folders.set(KnownFolder::LocalAppData, tmp / "LOCALAPPDATA");
        set_known_folders_for_testing(&folders);
        set_walk_protected_dir(tmp / "LOCALAPPDATA" / "brenvo");

        // Every listed place holds data: one file of a size of its own, so a
        // row measured from the wrong place shows.
        std::uint64_t size = 1;
        for (const auto& row : rows) {
            EXPECT_TRUE(row[0] == "junk" || row[0] == "privacy" || row[0] == "cdrive")
                << "no such scan: " << row[0];
            const fs::path p = place(row[2], row[3]);
            const std::string data(size, 'x');
            if (row[1] == "file")
                write_file(p, data);
            else
                write_file(p / "data.bin", data);
            sizes[row[4]] = size++;
        }
        // Places that are not listed: folders of a browser's user data that are
        // no profiles, caches no row names, the parents of listed folders.
        const fs::path local = tmp / "LOCALAPPDATA";
        for (const char* decoy :
             {"Google\\Chrome\\User Data\\profile 3\\Cache", "Google\\Chrome\\User Data\\Profile\\Cache",
              "Google\\Chrome\\User Data\\Crashpad\\Cache",
              "Google\\Chrome\\User Data\\Default\\Service Worker",
              "Microsoft\\Edge\\User Data\\Default\\Network",
              "Mozilla\\Firefox\\Profiles\\abcd.default-release\\storage", "NVIDIA\\Other",
              "Microsoft\\Windows\\Other"})
            write_file(join_windows_subpath(local, decoy) / "decoy.bin", std::string(1000, 'd'));
        write_file(tmp / "WINDIR" / "System32" / "decoy.bin", "d");
        write_file(tmp / "PROGRAMDATA" / "Microsoft" / "Windows" / "decoy.bin", "d");
    }
    ~JunkLocationTable() override {
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_walk_protected_dir({});
    }

    // The rows of the scans `kinds` name, in the table's order.
    std::vector<test::TableRow> rows_of(std::initializer_list<const char*> kinds) const {
        std::vector<test::TableRow> out;
        for (const auto& row : rows)
            for (const char* k : kinds)
                if (row[0] == k) out.push_back(row);
        return out;
    }
    // The scan of `locations` finds exactly `expected`, each at its place with
    // its own file's size.
    void expect_found(const JunkLocations& locations, const std::vector<test::TableRow>& expected) {
        const JunkScanOutcome r = scan_junk_locations(locations, {}, nullptr);
        ASSERT_TRUE(r.ok()) << r.error;
        std::map<std::string, std::string> found;
        for (const JunkItem& i : r.items) {
            EXPECT_TRUE(found.emplace(i.category, path_to_utf8(i.path)).second) << "twice: " << i.category;
            EXPECT_EQ(i.size, sizes[i.category]) << i.category << " measured at " << path_to_utf8(i.path);
            EXPECT_EQ(i.file_count, 1u) << i.category;
        }
        for (const auto& row : expected) {
            auto it = found.find(row[4]);
            if (it == found.end()) {
                ADD_FAILURE() << "not found: " << row[4] << " (" << row[2] << "\\" << row[3] << ")";
                continue;
            }
            EXPECT_EQ(it->second, path_to_utf8(place(row[2], row[3]))) << row[4];
            found.erase(it);
        }
        for (const auto& [category, path] : found)
            ADD_FAILURE() << "not listed: " << category << " at " << path;
    }
    // Categories in list order without the second Chrome profile's rows, whose
    // place among the profiles follows the folder listing.
    static std::vector<std::string> ordered(const std::vector<std::string>& categories) {
        std::vector<std::string> out;
        for (const auto& c : categories)
            if (c.find("（Profile 1）") == std::string::npos) out.push_back(c);
        return out;
    }

    test::TempDir tmp;
    WindowsEnvironment env;
    KnownFolderTable folders;
    std::vector<test::TableRow> rows = read_table("junk_locations.tsv", 5);
    std::map<std::string, std::uint64_t> sizes;
};

TEST_F(JunkLocationTable, JunkScanFindsEveryJunkAndPrivacyLocationAndNothingElse) {
    const auto expected = rows_of({"junk", "privacy"});
    ASSERT_FALSE(expected.empty()) << "the table was not read";
    const JunkLocations locations = junk_scan_locations();
    expect_found(locations, expected);

    std::vector<std::string> got, want;
    for (const auto& l : locations) got.push_back(l.category);
    for (const auto& row : expected) want.push_back(row[4]);
    EXPECT_EQ(ordered(got), ordered(want));
}

TEST_F(JunkLocationTable, DriveCScanFindsTheJunkTableAndItsOwnLocationsAndNothingElse) {
    const auto expected = rows_of({"junk", "cdrive"});
    ASSERT_FALSE(expected.empty()) << "the table was not read";
    expect_found(cdrive_scan_locations(), expected);
}

// ---------------------------------------------------------------- registry roots

class RegistryRootTable : public ::testing::Test {
protected:
    RegistryRootTable() {
        env.map_drive('C', tmp / "C");
        fs::create_directories(tmp / "C");
        set_windows_environment_for_testing(&env);
        set_registry_for_testing(&store);
    }
    ~RegistryRootTable() override {
        set_registry_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
    }
    // An uninstall entry of a program that is gone, named after where it lies.
    void entry(RegistryRoot root, const std::string& path, const std::string& key, const std::string& name) {
        auto k = create_registry_key(store, root, path + "\\" + key);
        ASSERT_TRUE(k.ok()) << path;
        k.value.set_string("DisplayName", name);
        k.value.set_string("InstallLocation", "C:\\Gone\\" + key);
        k.value.set_string("UninstallString", "C:\\Gone\\" + key + "\\unins000.exe");
    }
    // In every view, one entry under the listed key and one under each of two
    // keys no row lists.
    void fill(const std::vector<test::TableRow>& listed) {
        const RegistryRoot views[] = {RegistryRoot::Hklm64, RegistryRoot::Hklm32, RegistryRoot::Hkcu};
        for (RegistryRoot v : views) {
            const std::string label(registry_root_label(v));
            entry(v, listed.at(0)[4], "k" + label, "in " + label);
            entry(v, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "w" + label,
                  "wow node " + label);
            entry(v, "Software\\Microsoft\\Windows\\CurrentVersion\\Installer", "i" + label,
                  "installer " + label);
        }
    }

    test::TempDir tmp;
    WindowsEnvironment env;
    test::TestRegistry store{tmp / "registry.json", [] { return true; }};
};

std::vector<test::TableRow> rows_for(const std::string& reader) {
    std::vector<test::TableRow> out;
    for (auto& row : read_table("registry_roots.tsv", 6))
        if (row[0] == reader) out.push_back(row);
    return out;
}

TEST_F(RegistryRootTable, RegistryScanReadsExactlyTheListedRootsAndViews) {
    const auto rows = rows_for("scan");
    ASSERT_EQ(rows.size(), 3u);
    fill(rows);
    std::vector<std::pair<std::uint64_t, std::string>> reports;
    const RegistryScanOutcome r = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view label) { reports.emplace_back(done, std::string(label)); },
        nullptr);
    ASSERT_TRUE(r.ok()) << r.error;

    std::vector<RegistryCleanupEntry> want;
    std::vector<std::pair<std::uint64_t, std::string>> want_reports = {{0, "正在准备扫描注册表..."}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // The entry of the view the row names, carrying the row's root name.
        const std::string view_label(registry_root_label(view_of(row[2], row[3])));
        want.push_back(
            {"in " + view_label, row[1], row[4] + "\\k" + view_label, "安装目录与卸载程序均不存在"});
        want_reports.emplace_back(i, row[5]);
        want_reports.emplace_back(i + 1, row[5]);
    }
    want_reports.emplace_back(3, "正在汇总注册表扫描结果...");
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(r.items, want);
    EXPECT_EQ(reports, want_reports);
}

TEST_F(RegistryRootTable, SoftwareInventoryReadsExactlyTheListedRootsAndViews) {
    const auto rows = rows_for("inventory");
    ASSERT_EQ(rows.size(), 3u);
    fill(rows);
    std::map<std::string, std::string> found;  // display name -> root label | key
    for (const SoftwareItem& i : read_software_inventory())
        found[i.display_name] = i.root_label + "|" + i.registry_key;
    std::map<std::string, std::string> want;
    for (const auto& row : rows) {
        const std::string view_label(registry_root_label(view_of(row[2], row[3])));
        want["in " + view_label] = row[1] + "|" + row[4] + "\\k" + view_label;
    }
    EXPECT_EQ(found, want);
}

TEST_F(RegistryRootTable, RegistryKeyCleanTouchesOnlyTheNamedRootAndViewAndExportsFromIt) {
    const auto rows = rows_for("clean");
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 7u) << row[1];
    KnownFolderTable folders;
    folders.set(KnownFolder::LocalAppData, tmp / "local");
    set_known_folders_for_testing(&folders);
    std::vector<std::vector<std::string>> calls;
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        calls.push_back(args);
        if (args.size() > 2) write_file(path_from_utf8(args[2]), "Windows Registry Editor Version 5.00\r\n");
        return ProcessResult{"", "", 0};
    });
    const RegistryRoot views[] = {RegistryRoot::Hklm64, RegistryRoot::Hklm32, RegistryRoot::Hkcu};
    for (const auto& row : rows) {
        SCOPED_TRACE(row[1]);
        for (RegistryRoot v : views) ASSERT_TRUE(create_registry_key(store, v, row[4] + "\\App").ok());
        calls.clear();
        EXPECT_EQ(clean_registry_keys(row[1], row[4] + "\\App").kind, RegistryKeyCleanOutcome::Kind::Deleted);
        const RegistryRoot named = view_of(row[2], row[3]);
        for (RegistryRoot v : views)
            EXPECT_EQ(store.check_key(v, row[4] + "\\App", RegistryAccess::Read) == 0, v != named)
                << registry_root_label(v);
        ASSERT_EQ(calls.size(), 1u);
        std::vector<std::string> want = {"export", row[6] + "\\App", calls[0].at(2), "/y"};
        if (row[5] != "-") want.push_back(row[5]);
        EXPECT_EQ(calls[0], want);
        for (RegistryRoot v : views) store.delete_tree(v, row[4] + "\\App");
    }
    unregister_program_standin("reg.exe");
    set_known_folders_for_testing(nullptr);
}

// ---------------------------------------------------------------- startup locations

TEST(StartupLocationTable, InventoryReadsEveryListedPlaceWithItsSourceAndNothingElse) {
    test::StartupProfile p;
    const auto rows = read_table("startup_locations.tsv", 6);
    ASSERT_EQ(rows.size(), 11u);
    // Entry i of the table is named "row NN": the inventory's order by name
    // then gives back the table's order.
    auto name_of = [](std::size_t i) {
        return "row " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    };
    std::vector<std::string> want;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row[0] == "registry") {
            p.set_text(view_of(row[2], row[3]), row[4], name_of(i), "C:\\Apps\\" + name_of(i) + ".exe");
            want.push_back(name_of(i) + " | " + row[5] + " | C:\\Apps\\" + name_of(i) + ".exe");
        } else {
            const fs::path file = place(row[1], row[2]) / (name_of(i) + ".lnk");
            write_file(file, "shortcut");
            want.push_back(name_of(i) + " | " + row[5] + " | " + path_to_utf8(file));
        }
    }
    // Keys and folders no row lists.
    for (RegistryRoot v : {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32}) {
        p.set_text(v, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", "decoy", "decoy.exe");
        p.set_text(v, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\Run", "decoy",
                   "d.exe");
        p.set_text(v, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "decoy", "d.exe");
    }
    write_file(place("APPDATA", "Microsoft\\Windows\\Start Menu\\Programs") / "decoy.lnk", "x");
    write_file(place("PROGRAMDATA", "Microsoft\\Windows\\Start Menu") / "decoy.lnk", "x");

    std::vector<std::string> got;
    for (const StartupItem& i : enumerate_startup_items())
        got.push_back(i.name + " | " + i.source + " | " + i.command);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace brenvo
