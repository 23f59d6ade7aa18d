// Junk locations that a misconfigured variable points at the user's, the
// system's or this program's own folders are left out of every table, with
// a WARN line, and nothing in those folders is ever moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "backend/clean/cdrive.h"
#include "backend/clean/junk.h"
#include "backend/clean/protected_folders.h"
#include "backend/clean/quick_clean.h"
#include "core/path_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "fakes/windows_profile.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/system_info.h"
#include "platform/win_env.h"
#include "support.h"
#include "unit/clean/junk_table.h"

namespace brenvo {
namespace {

using namespace std::chrono;
using test::read_file;
using test::text;
using test::write_file;

// The rows each variable gives, where the fixture profile holds no browser.
std::set<std::string> rows_of(const std::string& variable) {
    std::set<std::string> out;
    for (const test::JunkTableRow& r : test::junk_table(/*placed=*/false))
        if (r.variable == variable && !r.browser_profile) out.insert(r.category);
    return out;
}

std::string variable_of(const std::string& category) {
    for (const test::JunkTableRow& r : test::junk_table(/*placed=*/false))
        if (r.category == category) return r.variable;
    return "?";
}

// The category a WARN line names.
std::string category_of(const std::string& line) {
    const std::size_t open = line.find("“"), close = line.find("”");
    if (open == std::string::npos || close == std::string::npos) return line;
    return line.substr(open + 3, close - open - 3);
}

class ProtectedLocationsTest : public ::testing::Test {
protected:
    ProtectedLocationsTest() : layout(tmp / "profile") {
        layout.use_windows_paths();
        set_windows_environment_for_testing(&layout.env());
        set_known_folders_for_testing(&layout.folders());
        set_clock_for_testing(&clock);
        set_worker_clock_for_testing(&worker);
    }
    ~ProtectedLocationsTest() override {
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
    }

    // The folders no clean may take whole, by a name for the messages, as
    // Windows texts.
    static std::vector<std::pair<std::string, std::string>> protected_folders() {
        return {{"drive C", "C:\\"},
                {"profile", "C:\\Users\\tester"},
                {"Desktop", "C:\\Users\\tester\\Desktop"},
                {"Documents", "C:\\Users\\tester\\Documents"},
                {"Downloads", "C:\\Users\\tester\\Downloads"},
                {"Music", "C:\\Users\\tester\\Music"},
                {"Pictures", "C:\\Users\\tester\\Pictures"},
                {"Videos", "C:\\Users\\tester\\Videos"},
                {"Roaming", "C:\\Users\\tester\\AppData\\Roaming"},
                {"Local", "C:\\Users\\tester\\AppData\\Local"},
                {"Program Files", "C:\\Program Files"},
                {"ProgramData", "C:\\ProgramData"},
                {"Windows", "C:\\Windows"},
                {"Users", "C:\\Users"},                                       // holds the profile
                {"own folder", "C:\\Users\\tester\\AppData\\Local\\brenvo"},  // holds the data root
                {"quarantine", "C:\\Users\\tester\\AppData\\Local\\brenvo\\safety\\quarantine"},
                {"machine store", "C:\\ProgramData\\Brenvo"}};
    }
    std::filesystem::path local(const std::string& windows_text) const { return layout.local(windows_text); }

    // Every table of the junk scan and the drive-C tool, with what each left out.
    JunkLocations all_locations(SkippedLocations& skipped) const {
        JunkLocations out = junk_scan_locations(&skipped);
        for (auto& l : cdrive_extra_locations(&skipped)) out.push_back(std::move(l));
        return out;
    }

    test::TempDir tmp;
    test::WindowsProfileLayout layout;
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 3h};
    test::FakeWorkerClock worker;
};

// Each protected folder as TEMP, LOCALAPPDATA and WINDIR: the rows it would
// make of that folder, of a folder holding one or of a folder inside this
// program's own go, each with one WARN line naming the row's variable and its
// value; no row left is or holds a protected folder; and a one-click clean
// leaves every file of the user, the system and this program where it is.
TEST_F(ProtectedLocationsTest, AVariableNamingAProtectedFolderLeavesNoRowThere) {
    ASSERT_EQ(local("C:\\Users\\tester\\AppData\\Local\\brenvo\\safety"), data_root_dir());
    struct Case {
        std::string variable, name, value;
        std::set<std::string> dropped;
    };
    const std::set<std::string> temp_rows = rows_of("TEMP"), local_rows = rows_of("LOCALAPPDATA"),
                                windir_rows = rows_of("WINDIR");
    std::vector<Case> cases;
    for (const auto& [name, folder] : protected_folders()) {
        const bool own = name == "own folder" || name == "quarantine" || name == "machine store";
        cases.push_back({"TEMP", name, folder, temp_rows});
        cases.push_back({"LOCALAPPDATA", name, folder, own ? local_rows : std::set<std::string>{}});
        cases.push_back({"WINDIR", name, folder, own ? windir_rows : std::set<std::string>{}});
    }
    // The temporary folder named as an application-data root or as Windows
    // makes it a shell folder: TEMP's row goes.
    const std::string temp = *layout.env().get("TEMP");
    cases.push_back({"LOCALAPPDATA", "Temp", temp, temp_rows});
    cases.push_back({"WINDIR", "Temp", temp, temp_rows});
#ifndef _WIN32
    // The file system's root here, listed only (never walked).
    for (const char* variable : {"TEMP", "LOCALAPPDATA", "WINDIR"})
        cases.push_back(
            {variable, "/", "/", std::string(variable) == "TEMP" ? temp_rows : std::set<std::string>{}});
#endif

    // Files of the user, the system and this program, the registry store among them.
    std::vector<std::filesystem::path> mine;
    for (const auto& [name, folder] : protected_folders())
        mine.push_back(local(folder) / ("mine-" + name + ".txt"));
    mine.push_back(layout.registry_file());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable + " = " + c.name);
        const std::string before = *layout.env().get(c.variable);
        layout.env().set(c.variable, c.value);

        SkippedLocations skipped;
        const JunkLocations kept = all_locations(skipped);
        std::multiset<std::string> skipped_rows;
        for (const std::string& line : skipped) {
            const std::string category = category_of(line);
            skipped_rows.insert(category);
            const std::string variable = variable_of(category);
            EXPECT_NE(line.find("”：环境变量 " + variable + "=" + *layout.env().get(variable) + "，该位置 "),
                      std::string::npos)
                << line;
        }
        EXPECT_EQ(skipped_rows, std::multiset<std::string>(c.dropped.begin(), c.dropped.end()));
        std::vector<std::filesystem::path> shielded;
        for (const auto& [name, folder] : protected_folders()) shielded.push_back(local(folder));
        shielded.push_back(std::filesystem::path("/"));
        for (const char* variable : {"TEMP", "LOCALAPPDATA", "WINDIR"}) {
            // What each variable names now is a shell folder too (TEMP aside).
            if (std::string(variable) == "TEMP") continue;
            const std::optional<std::filesystem::path> folder = windows_env_folder(variable);
            ASSERT_TRUE(folder) << variable;
            shielded.push_back(*folder);
        }
        for (const JunkLocation& l : kept) {
            EXPECT_EQ(c.dropped.count(l.category), 0u) << l.category;
            for (const auto& folder : shielded)
                EXPECT_FALSE(
                    folder_within(*resolved_folder_path(folder), *resolved_folder_path(l.path), true))
                    << l.category << " at " << text(l.path) << " holds " << text(folder);
        }
        const bool temp_kept = std::any_of(
            kept.begin(), kept.end(), [](const JunkLocation& l) { return l.category == "用户临时文件"; });
        EXPECT_EQ(temp_kept, c.dropped.count("用户临时文件") == 0);

        if (c.name != "/") {
            for (const auto& f : mine) write_file(f, "mine");
            write_file(layout.temp() / "junk.tmp", "junk");
            SkippedLocations junk_skipped;
            junk_scan_locations(&junk_skipped);
            const QuickCleanOutcome r = run_quick_clean(data_root_dir());
            EXPECT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.skipped, junk_skipped);
            for (const auto& f : mine) EXPECT_EQ(read_file(f), "mine") << text(f);
        }
        layout.env().set(c.variable, before);
    }
}

// The WARN line says which row, where, why, and which variable with its value.
TEST_F(ProtectedLocationsTest, TheWarnLineNamesTheRowThePlaceTheReasonAndTheVariable) {
    const std::string profile = text(layout.profile()), own = text(data_root_dir().parent_path());
    const struct {
        std::string value, line;
    } cases[] = {
        {"C:\\Users\\tester", "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=C:\\Users\\tester，该位置 " +
                                  profile + " 是共享文件夹“USERPROFILE”"},
        {"C:\\", "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=C:\\，该位置 " + text(layout.drive_c()) +
                     " 是磁盘的根目录"},
        {"C:\\Users", "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=C:\\Users，该位置 " +
                          text(local("C:\\Users")) + " 包含共享文件夹“USERPROFILE”（" + profile + "）"},
        {"C:\\Users\\tester\\AppData\\Local\\brenvo",
         "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=C:\\Users\\tester\\AppData\\Local\\brenvo，该位置 " +
             own + " 包含本程序自己的数据（" + own + "）"},
    };
    for (const auto& c : cases) {
        layout.env().set("TEMP", c.value);
        SkippedLocations skipped;
        junk_categories(&skipped);
        EXPECT_EQ(skipped, std::vector<std::string>{c.line});
    }
    // The usual profile leaves nothing out.
    layout.env().set("TEMP", "C:\\Users\\tester\\AppData\\Local\\Temp");
    SkippedLocations skipped;
    EXPECT_FALSE(all_locations(skipped).empty());
    EXPECT_TRUE(skipped.empty()) << skipped.front();
}

// The overview's analysis, the junk tool, the drive-C tool and the one-click
// clean log the WARN lines; with TEMP set to the profile the overview shows
// nothing of it, and the one-click clean moves nothing of it.
TEST_F(ProtectedLocationsTest, EveryRunLogsWhatWasLeftOutAndMovesNothingThere) {
    layout.env().set("TEMP", "C:\\Users\\tester");
    write_file(layout.profile() / "Documents" / "report.docx", "report");
    write_file(layout.profile() / "Desktop" / "notes.txt", "notes");
    write_file(layout.local_appdata() / "Temp" / "setup.log", "junk");
    const std::string warn = "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=C:\\Users\\tester，该位置 " +
                             text(layout.profile()) + " 是共享文件夹“USERPROFILE”";

    test::BackendHarness h;
    auto warned = [&] {
        auto s = h.state();
        return std::count_if(s->log.begin(), s->log.end(),
                             [&](const LogEntry& e) { return e.level == "WARN" && e.message == warn; });
    };
    start_temp_analysis(h.backend);
    h.settle();
    EXPECT_EQ(warned(), 1);
    {
        auto s = h.state();
        ASSERT_EQ(s->junk_items.size(), 1u);
        EXPECT_EQ(s->junk_items[0].category, "本地临时目录");
    }
    on_scan_junk(h.backend);
    h.settle();
    EXPECT_EQ(warned(), 2);
    on_scan_cdrive(h.backend);
    h.settle();
    EXPECT_EQ(warned(), 3);
    EXPECT_EQ(h.state()->cdrive_items.size(), 1u);

    start_quick_clean(h.backend);
    h.settle();
    EXPECT_EQ(warned(), 4);
    EXPECT_EQ(h.state()->last_quick_clean, (CleanTotals{1, 1, 4}));
    EXPECT_EQ(read_file(layout.profile() / "Documents" / "report.docx"), "report");
    EXPECT_EQ(read_file(layout.profile() / "Desktop" / "notes.txt"), "notes");
    EXPECT_FALSE(std::filesystem::exists(layout.local_appdata() / "Temp" / "setup.log"));
}

}  // namespace
}  // namespace brenvo
