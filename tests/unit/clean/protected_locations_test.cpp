// Junk locations that a misconfigured variable points at the user's, the
// system's or this program's own folders are left out of every table, with
// a WARN line, and nothing in those folders is ever moved.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include "backend/clean/cdrive.h"
#include "backend/clean/junk.h"
#include "backend/clean/protected_folders.h"
#include "backend/clean/quick_clean.h"
#include "core/path_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "fakes/test_registry.h"
#include "fakes/windows_profile.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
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
        set_registry_for_testing(&store);
        set_windows_environment_for_testing(&layout.env());
        set_known_folders_for_testing(&layout.folders());
        set_clock_for_testing(&clock);
        set_worker_clock_for_testing(&worker);
    }
    ~ProtectedLocationsTest() override {
        set_registry_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
    }

    // The folders no clean may take whole, by a name for the messages, as
    // Windows texts.
    static std::vector<std::pair<std::string, std::string>> protected_folders() {
        return {
            {"drive C", "C:\\"},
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
            {"machine store", "C:\\ProgramData\\Brenvo"},
#ifndef _WIN32
            // The registry stand-in with its lock, and environment.json.
            {"platform folder", "C:\\Users\\tester\\AppData\\Local\\brenvo-platform"},
#endif
        };
    }
    static bool is_own(const std::string& name) {
        return name == "own folder" || name == "quarantine" || name == "machine store" ||
               name == "platform folder";
    }
    // The user's own folders: nothing below them is junk either.
    static bool is_document_folder(const std::string& name) {
        return name == "Desktop" || name == "Documents" || name == "Downloads" || name == "Music" ||
               name == "Pictures" || name == "Videos";
    }
    std::filesystem::path local(const std::string& windows_text) const {
        return layout.local(windows_text);
    }

    // Every table of the junk scan and the drive-C tool, with what each left out.
    JunkLocations all_locations(SkippedLocations& skipped) const {
        JunkLocations out = junk_scan_locations(&skipped);
        for (auto& l : cdrive_extra_locations(&skipped)) out.push_back(std::move(l));
        return out;
    }

    test::TempDir tmp;
    test::WindowsProfileLayout layout;
    test::TestRegistry store{layout.registry_file(), [] { return true; }};
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 3h};
    test::FakeWorkerClock worker;
};

// Each protected folder as TEMP, LOCALAPPDATA and WINDIR: the rows it would
// make of that folder, of a folder holding one or of a folder inside this
// program's own go, each with one WARN line naming the row's variable and its
// value; no row left is or holds a protected folder; and a one-click clean
// leaves every file of the user, the system and this program where it is.
// Under Wine every folder a scan reads costs a call to another process (each
// scan reads each folder once, and each case makes its scans afresh): the
// cases are dealt out over eight tests, as those of the document folders
// below are, which the Windows run deals out evenly over its shards.
constexpr int kCaseParts = 8;
class ProtectedLocationsCases : public ProtectedLocationsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProtectedLocationsCases, AVariableNamingAProtectedFolderLeavesNoRowThere) {
    ASSERT_EQ(local("C:\\Users\\tester\\AppData\\Local\\brenvo\\safety"), data_root_dir());
    struct Case {
        std::string variable, name, value;
        std::set<std::string> dropped;
    };
    const std::set<std::string> temp_rows = rows_of("TEMP"), local_rows = rows_of("LOCALAPPDATA"),
                                windir_rows = rows_of("WINDIR");
    std::vector<Case> cases;
    for (const auto& [name, folder] : protected_folders()) {
        const bool inside_only = is_own(name) || is_document_folder(name);
        cases.push_back({"TEMP", name, folder, temp_rows});
        cases.push_back({"LOCALAPPDATA", name, folder, inside_only ? local_rows : std::set<std::string>{}});
        cases.push_back({"WINDIR", name, folder, inside_only ? windir_rows : std::set<std::string>{}});
    }
    // The temporary folder named as an application-data root or as Windows
    // makes it a shell folder: TEMP's row goes.
    const std::string temp = *layout.env().get("TEMP");
    cases.push_back({"LOCALAPPDATA", "Temp", temp, temp_rows});
    cases.push_back({"WINDIR", "Temp", temp, temp_rows});
#ifndef _WIN32
    // The file system's root here, listed only (never walked): it and every
    // folder in it lie outside the profile's drive, so each row goes.
    for (const char* variable : {"TEMP", "LOCALAPPDATA", "WINDIR"})
        cases.push_back({variable, "/", "/", rows_of(variable)});
#endif

    // Files of the user, the system and this program, the registry store among them.
    std::vector<std::filesystem::path> mine;
    for (const auto& [name, folder] : protected_folders())
        mine.push_back(local(folder) / ("mine-" + name + ".txt"));
    mine.push_back(layout.registry_file());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (static_cast<int>(i % kCaseParts) != GetParam()) continue;
        const Case& c = cases[i];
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
#ifndef _WIN32
        shielded.push_back(
            std::filesystem::path("/"));  // on Windows the current drive's root, no fixed place
#endif
        for (const char* variable : {"TEMP", "LOCALAPPDATA", "WINDIR"}) {
            // What each variable names now is a shell folder too (TEMP aside).
            if (std::string(variable) == "TEMP") continue;
            const std::optional<std::filesystem::path> folder = windows_env_folder(variable);
            ASSERT_TRUE(folder) << variable;
            shielded.push_back(*folder);
        }
        // Nothing changes on the disk while these compare: each folder is read once.
        FolderReads reads;
        for (const JunkLocation& l : kept) {
            EXPECT_EQ(c.dropped.count(l.category), 0u) << l.category;
            for (const auto& folder : shielded)
                EXPECT_FALSE(folder_within(*reads.resolved(folder), *reads.resolved(l.path), true, reads))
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
INSTANTIATE_TEST_SUITE_P(EveryCase, ProtectedLocationsCases, ::testing::Range(0, kCaseParts));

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

// What the program keeps beside its data: the platform layer's state (here
// the registry stand-in, its lock and environment.json) and the program's
// own folder. A TEMP naming one leaves no row there, and the one-click clean
// leaves the programs, uninstall entries and variables where they were.
TEST_F(ProtectedLocationsTest, TheProgramsOwnStateAndFolderAreNeverJunk) {
    std::vector<std::pair<std::string, std::filesystem::path>> places;
#ifndef _WIN32
    const std::filesystem::path platform = layout.registry_file().parent_path();
    places.push_back({"C:\\Users\\tester\\AppData\\Local\\brenvo-platform", platform});
    places.push_back({"C:\\Users\\tester\\AppData\\Local\\brenvo-platform\\sub", platform});
#endif
    const std::variant<std::string, OsError> exe = current_executable_path();
    ASSERT_TRUE(std::holds_alternative<std::string>(exe));
    const std::filesystem::path program = path_from_utf8(std::get<std::string>(exe)).parent_path();
    places.push_back({path_text(program), program});
    for (const auto& [value, own] : places) {
        SCOPED_TRACE(value);
        layout.env().set("TEMP", value);
        SkippedLocations skipped;
        const JunkLocations kept = junk_categories(&skipped);
        EXPECT_TRUE(std::none_of(kept.begin(), kept.end(),
                                 [](const JunkLocation& l) { return l.category == "用户临时文件"; }));
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_NE(skipped[0].find("本程序自己的数据"), std::string::npos) << skipped[0];
        EXPECT_NE(skipped[0].find(text(*resolved_folder_path(own))), std::string::npos) << skipped[0];
    }
#ifndef _WIN32
    // The one click itself, with the store in use and the variables on disk.
    auto key =
        create_registry_key(store, RegistryRoot::Hkcu, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    ASSERT_EQ(key.error, 0);
    ASSERT_EQ(key.value.set_string("Sync", "C:\\Sync\\sync.exe"), 0);
    layout.write_environment_file();
    layout.env().set("TEMP", "C:\\Users\\tester\\AppData\\Local\\brenvo-platform");
    std::map<std::filesystem::path, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(platform))
        before[e.path()] = read_file(e.path());
    ASSERT_GE(before.size(), 2u);  // the store and environment.json, the lock beside them
    const QuickCleanOutcome r = run_quick_clean(data_root_dir());
    EXPECT_TRUE(r.ok()) << r.error;
    std::map<std::filesystem::path, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(platform)) after[e.path()] = read_file(e.path());
    EXPECT_EQ(after, before);
    auto run = open_registry_key(store, RegistryRoot::Hkcu,
                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Run", RegistryAccess::Read);
    EXPECT_EQ(run.error, 0);
#endif
}

// Nothing below the user's Desktop, Documents, Downloads, Music, Pictures or
// Videos, nor below Public's, is junk: a variable naming a folder there (or
// WINDIR naming one of them, whose Temp is the system's temporary folder)
// leaves no row of it, with the WARN line saying which folder it lies in,
// and the one-click clean moves nothing of the user's. The cases are dealt
// out over eight tests, as above.
class ProtectedLocationsDocumentCases : public ProtectedLocationsTest,
                                        public ::testing::WithParamInterface<int> {};

TEST_P(ProtectedLocationsDocumentCases, NothingBelowTheUsersDocumentFoldersIsJunk) {
    const struct {
        std::string name, folder;
    } folders[] = {
        {"桌面", "C:\\Users\\tester\\Desktop"},       {"文档", "C:\\Users\\tester\\Documents"},
        {"下载", "C:\\Users\\tester\\Downloads"},     {"音乐", "C:\\Users\\tester\\Music"},
        {"图片", "C:\\Users\\tester\\Pictures"},      {"视频", "C:\\Users\\tester\\Videos"},
        {"公共桌面", "C:\\Users\\Public\\Desktop"},   {"公共文档", "C:\\Users\\Public\\Documents"},
        {"公共下载", "C:\\Users\\Public\\Downloads"}, {"公共音乐", "C:\\Users\\Public\\Music"},
        {"公共图片", "C:\\Users\\Public\\Pictures"},  {"公共视频", "C:\\Users\\Public\\Videos"},
    };
    for (std::size_t fi = 0; fi < std::size(folders); ++fi) {
        const auto& f = folders[fi];
        const std::filesystem::path folder = local(f.folder);
        const std::vector<std::filesystem::path> work = {folder / "Work" / "work.docx",
                                                         folder / "Temp" / "work.docx"};
        struct Case {
            std::string variable, value;
        };
        const Case cases[] = {{"TEMP", f.folder + "\\Work"},
                              {"WINDIR", f.folder},
                              {"LOCALAPPDATA", f.folder + "\\Work"},
                              {"PROGRAMDATA", f.folder + "\\Work"}};
        for (std::size_t ci = 0; ci < std::size(cases); ++ci) {
            // Each test gets cleans and checks alike: the variables go round the folders.
            if (static_cast<int>((ci * std::size(folders) + fi) % kCaseParts) != GetParam()) continue;
            const Case& c = cases[ci];
            SCOPED_TRACE(c.variable + " = " + c.value);
            const std::string before = *layout.env().get(c.variable);
            layout.env().set(c.variable, c.value);
            SkippedLocations skipped;
            const JunkLocations kept = all_locations(skipped);
            FolderReads reads;
            for (const JunkLocation& l : kept)
                EXPECT_FALSE(folder_within(*reads.resolved(l.path), *reads.resolved(folder), true, reads))
                    << l.category << " at " << text(l.path);
            ASSERT_FALSE(skipped.empty());
            for (const std::string& line : skipped)
                EXPECT_NE(line.find("”：环境变量 " + c.variable + "=" + c.value + "，该位置 "),
                          std::string::npos)
                    << line;
            EXPECT_NE(skipped.front().find(" 位于用户文件夹“" + f.name + "”中（" + text(folder) + "）"),
                      std::string::npos)
                << skipped.front();

            // The clean itself where the user's files would be its targets.
            if (c.variable != "TEMP" && c.variable != "WINDIR") {
                layout.env().set(c.variable, before);
                continue;
            }
            for (const auto& file : work) write_file(file, "mine");
            const QuickCleanOutcome r = run_quick_clean(data_root_dir());
            EXPECT_TRUE(r.ok()) << r.error;
            for (const auto& file : work) EXPECT_EQ(read_file(file), "mine") << text(file);
            layout.env().set(c.variable, before);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(EveryFolder, ProtectedLocationsDocumentCases, ::testing::Range(0, kCaseParts));

// Public's six document folders are the user's too, themselves and not only
// what lies below them: a variable naming one makes no row of it, and the
// one-click clean moves nothing out of it.
TEST_F(ProtectedLocationsTest, PublicsDocumentFoldersThemselvesAreNeverJunk) {
    const struct {
        std::string name, folder;
    } folders[] = {
        {"公共桌面", "Desktop"}, {"公共文档", "Documents"}, {"公共下载", "Downloads"},
        {"公共音乐", "Music"},   {"公共图片", "Pictures"},  {"公共视频", "Videos"},
    };
    for (const auto& f : folders) {
        const std::string value = "C:\\Users\\Public\\" + f.folder;
        SCOPED_TRACE(value);
        const std::filesystem::path folder = local(value);
        write_file(folder / "shared.docx", "shared");
        layout.env().set("TEMP", value);
        SkippedLocations skipped;
        junk_categories(&skipped);
        EXPECT_EQ(skipped,
                  std::vector<std::string>{"已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + value +
                                           "，该位置 " + text(folder) + " 是共享文件夹“" + f.name + "”"});
        const QuickCleanOutcome r = run_quick_clean(data_root_dir());
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(read_file(folder / "shared.docx"), "shared");
    }
}

// The folder PUBLIC names and the known folder Public need not be one (on
// this machine the known folders come from elsewhere than the profile's
// variables): the document folders of each are protected, themselves and
// below them.
TEST_F(ProtectedLocationsTest, PublicsDocumentFoldersOfTheVariableAndOfTheKnownFolderAlike) {
    std::filesystem::create_directories(local("C:\\Users\\Shared"));
    layout.folders().set(KnownFolder::Public, local("C:\\Users\\Shared"));
    for (const char* public_folder : {"C:\\Users\\Public", "C:\\Users\\Shared"}) {
        for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"}) {
            const std::string folder = std::string(public_folder) + "\\" + name;
            SCOPED_TRACE(folder);
            for (const std::string& value : {folder, folder + "\\Work"}) {
                write_file(local(value) / "shared.docx", "shared");
                layout.env().set("TEMP", value);
                SkippedLocations skipped;
                junk_categories(&skipped);
                ASSERT_EQ(skipped.size(), 1u) << value;
                const std::string why = value == folder ? " 是共享文件夹“公共" : " 位于用户文件夹“公共";
                EXPECT_NE(skipped[0].find(why), std::string::npos) << skipped[0];
                ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
                EXPECT_EQ(read_file(local(value) / "shared.docx"), "shared");
            }
        }
    }
}

// Every drive letter the profile maps is a drive of its own, Z included:
// its root is never junk, a folder on it may be.
TEST_F(ProtectedLocationsTest, EveryMappedDriveUpToZIsADrive) {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter != 'C') {
            const std::filesystem::path folder = layout.root() / std::string(1, letter);
            std::filesystem::create_directories(folder / "Temp");
            layout.env().map_drive(letter, folder);
        }
    for (const char* drive : {"A", "D", "Y", "Z"}) {
        SCOPED_TRACE(drive);
        const std::string root = std::string(drive) + ":\\";
        write_file(local(root) / "data.bin", "data");
        write_file(local(root + "Temp") / "junk.tmp", "junk");
        layout.env().set("TEMP", root);
        SkippedLocations skipped;
        junk_categories(&skipped);
        EXPECT_EQ(skipped, std::vector<std::string>{"已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + root +
                                                    "，该位置 " + text(local(root)) + " 是磁盘的根目录"});
        ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
        EXPECT_EQ(read_file(local(root) / "data.bin"), "data");

        layout.env().set("TEMP", root + "Temp");
        skipped.clear();
        const JunkLocations kept = junk_categories(&skipped);
        EXPECT_TRUE(skipped.empty()) << skipped.front();
        ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
        EXPECT_FALSE(std::filesystem::exists(local(root + "Temp") / "junk.tmp"));
    }
}

#ifndef _WIN32
// Where names differ only in letter case, two folders can stand side by
// side here (C:\Users\TESTER beside the profile C:\Users\tester): they fold
// alike, but their identities tell them apart, so the other one is no
// shell folder and what lies in it is not the profile's.
TEST_F(ProtectedLocationsTest, FoldersWhoseNamesFoldAlikeAreToldApartByWhatTheyAre) {
    const std::filesystem::path other = local("C:\\Users\\TESTER");
    ASSERT_NE(other, layout.profile());
    write_file(other / "junk.tmp", "junk");
    write_file(other / "Documents" / "Work" / "junk.tmp", "junk");
    write_file(layout.profile() / "Documents" / "Work" / "plan.docx", "plan");
    for (const char* value : {"C:\\Users\\TESTER", "C:\\Users\\TESTER\\Documents\\Work"}) {
        SCOPED_TRACE(value);
        layout.env().set("TEMP", value);
        SkippedLocations skipped;
        const JunkLocations kept = junk_categories(&skipped);
        EXPECT_TRUE(skipped.empty()) << skipped.front();
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                                [](const JunkLocation& l) { return l.category == "用户临时文件"; }));
    }
    // The profile itself, spelled in the other case, is still refused by name
    // where that spelling names no folder of its own.
    std::filesystem::remove_all(other);
    layout.env().set("TEMP", "C:\\Users\\TESTER");
    SkippedLocations skipped;
    junk_categories(&skipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find(" 是共享文件夹“USERPROFILE”"), std::string::npos) << skipped[0];
    EXPECT_EQ(read_file(layout.profile() / "Documents" / "Work" / "plan.docx"), "plan");
}

// A second name of a folder inside a document folder is inside it too: a
// TEMP that is a bind mount of Documents\Work (or a link to it) is no junk
// location, and the one-click clean moves nothing of it.
TEST_F(ProtectedLocationsTest, ASecondNameOfAFolderInADocumentFolderIsInIt) {
    const struct {
        std::string name, folder;
    } folders[] = {{"文档", "Documents\\Work"}, {"文档", "Documents\\照片备份"}, {"图片", "Pictures\\旅行"}};
    const std::string value = "C:\\Users\\tester\\AppData\\Local\\Scratch";
    const std::filesystem::path scratch = local(value);
    layout.env().set("TEMP", value);
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        const std::filesystem::path inside = local("C:\\Users\\tester\\" + f.folder);
        const std::filesystem::path document = inside.parent_path();
        write_file(inside / "plan.docx", "plan");
        const std::string warn = "已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + value + "，该位置 " +
                                 text(scratch) + " 位于用户文件夹“" + f.name + "”中（" + text(document) +
                                 "）";
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
        const std::string report = test::in_private_mount_namespace([&]() -> std::string {
            if (::mount(inside.c_str(), scratch.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("SKIP: no bind mount: ") + std::strerror(errno);
            SkippedLocations skipped;
            junk_categories(&skipped);
            // What was left out, when it is not the one line for the mount.
            std::string r = "warned\n";
            if (skipped != std::vector<std::string>{warn}) {
                r = "left out " + std::to_string(skipped.size()) + ":\n";
                for (const std::string& line : skipped) r += line + "\n";
            }
            const QuickCleanOutcome clean = run_quick_clean(data_root_dir());
            r += clean.skipped == std::vector<std::string>{warn} ? "the clean warned\n"
                                                                 : "the clean did not\n";
            r += read_file(inside / "plan.docx") == "plan" ? "kept\n" : "moved\n";
            return r;
        });
        if (report.rfind("SKIP: ", 0) == 0) {
            std::cout << report << "\n";
        } else {
            EXPECT_EQ(report, "warned\nthe clean warned\nkept\n");
        }
        // A link is a second name too.
        std::filesystem::remove_all(scratch);
        ASSERT_TRUE(test::make_folder_link(inside, scratch));
        SkippedLocations skipped;
        junk_categories(&skipped);
        EXPECT_EQ(skipped, std::vector<std::string>{warn});
        ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
        EXPECT_EQ(read_file(inside / "plan.docx"), "plan");
        std::filesystem::remove(scratch);
    }
}
#endif

// On this machine the program works on a Windows profile of its own:
// nothing outside the profile's drives is its to clean, whatever a variable
// names, and a link or a mount inside the profile that leads out leads out.
// On Windows every folder lies on a drive of the system and nothing changes.
TEST_F(ProtectedLocationsTest, NothingOutsideTheProfilesDrivesIsJunk) {
    const std::filesystem::path outside = tmp / "home" / "Pictures";
    write_file(outside / "photo.jpg", "photo");
    auto skipped_for = [&](const std::string& value) {
        layout.env().set("TEMP", value);
        SkippedLocations skipped;
        junk_categories(&skipped);
        return skipped;
    };
    const std::string outside_value = text(outside);
#ifdef _WIN32
    EXPECT_TRUE(skipped_for(outside_value).empty());
#else
    const std::string drives = "（C 盘：" + text(layout.drive_c()) + "）";
    auto warn = [&](const std::string& value, const std::filesystem::path& place) {
        return std::vector<std::string>{"已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + value + "，该位置 " +
                                        text(place) + " 不在 Windows 配置的磁盘中" + drives};
    };
    EXPECT_EQ(skipped_for(outside_value), warn(outside_value, outside));
    ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
    EXPECT_EQ(read_file(outside / "photo.jpg"), "photo");
    // A place that is not there is where the nearest folder of its path is.
    EXPECT_EQ(skipped_for(text(outside / "gone" / "deeper")),
              warn(text(outside / "gone" / "deeper"), outside / "gone" / "deeper"));
    EXPECT_TRUE(skipped_for("C:\\Users\\tester\\AppData\\Local\\gone\\deeper").empty());

    // A link inside the profile that leads out.
    const std::string linked = "C:\\Users\\tester\\AppData\\Local\\Linked";
    ASSERT_TRUE(test::make_folder_link(outside, local(linked)));
    EXPECT_EQ(skipped_for(linked), warn(linked, local(linked)));
    ASSERT_TRUE(run_quick_clean(data_root_dir()).ok());
    EXPECT_EQ(read_file(outside / "photo.jpg"), "photo");
    std::filesystem::remove(local(linked));

    // A mount inside the profile of a folder outside it.
    const std::string mounted = "C:\\Users\\tester\\AppData\\Local\\Mounted";
    const std::filesystem::path mount_point = local(mounted);
    std::filesystem::create_directories(mount_point);
    const std::string report = test::in_private_mount_namespace([&]() -> std::string {
        if (::mount(outside.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no bind mount: ") + std::strerror(errno);
        std::string r = skipped_for(mounted) == warn(mounted, mount_point) ? "warned\n" : "not warned\n";
        r += run_quick_clean(data_root_dir()).ok() ? "cleaned\n" : "clean failed\n";
        r += read_file(outside / "photo.jpg") == "photo" ? "kept\n" : "moved\n";
        return r;
    });
    if (report.rfind("SKIP: ", 0) == 0)
        std::cout << report << "\n";
    else
        EXPECT_EQ(report, "warned\ncleaned\nkept\n");

    // Each of the profile's drives is named, in their order, and each one's places are the profile's.
    const std::filesystem::path drive_d = tmp / "D";
    write_file(drive_d / "Temp" / "junk.tmp", "junk");
    layout.env().map_drive('D', drive_d);
    EXPECT_EQ(skipped_for(outside_value),
              std::vector<std::string>{"已跳过垃圾位置“用户临时文件”：环境变量 TEMP=" + outside_value +
                                       "，该位置 " + text(outside) + " 不在 Windows 配置的磁盘中（C 盘：" +
                                       text(layout.drive_c()) + "；D 盘：" + text(drive_d) + "）"});
    EXPECT_TRUE(skipped_for("D:\\Temp").empty());

    // Without a drive, nothing is the profile's.
    WindowsEnvironment driveless;
    for (const auto& [name, value] : layout.env().variables()) driveless.set(name, value);
    driveless.set("TEMP", text(layout.temp()));
    set_windows_environment_for_testing(&driveless);
    SkippedLocations skipped;
    junk_categories(&skipped);
    set_windows_environment_for_testing(&layout.env());
    ASSERT_FALSE(skipped.empty());
    EXPECT_NE(skipped[0].find(" 不在 Windows 配置的磁盘中（配置中没有磁盘）"), std::string::npos)
        << skipped[0];
#endif
}

// Folders compare as the file system compares them: Windows folds every
// letter, not only ASCII's, so the profile written in other letters is the
// profile; and a folder that exists is known by its identity, whatever name
// reaches it (a short 8.3 name, the "\\?\" form).
TEST_F(ProtectedLocationsTest, FoldersCompareAsTheFileSystemComparesThem) {
    const struct {
        std::string user, other;
    } spellings[] = {{"José", "JOSÉ"}, {"Ärger", "äRGER"}, {"Дмитрий", "дМИТРИЙ"}, {"Ωmega", "ωMEGA"}};
    for (const auto& k : spellings) {
        SCOPED_TRACE(k.other);
        const std::filesystem::path profile = local("C:\\Users\\" + k.user);
        std::filesystem::create_directories(profile);
        layout.env().set("USERPROFILE", "C:\\Users\\" + k.user);
        layout.env().set("TEMP", "C:\\Users\\" + k.other);
        SkippedLocations skipped;
        junk_categories(&skipped);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_NE(skipped[0].find(" 是共享文件夹“USERPROFILE”"), std::string::npos) << skipped[0];
        layout.env().set("TEMP", "C:\\Users\\" + k.other + "\\Work");
        skipped.clear();
        junk_categories(&skipped);
        EXPECT_TRUE(skipped.empty()) << skipped.front();  // a folder in it is not the profile
    }
#ifdef _WIN32
    // Where the system knows a folder by more names than one.
    const std::filesystem::path profile = tmp / std::string("José Long Name");
    std::filesystem::create_directories(profile / "Documents");
    layout.folders().set(KnownFolder::Profile, profile);
    layout.folders().set(KnownFolder::Documents, profile / "Documents");
    std::wstring short_text(32768, L'\0');
    const DWORD n =
        ::GetShortPathNameW(profile.c_str(), short_text.data(), static_cast<DWORD>(short_text.size()));
    ASSERT_GT(n, 0u);
    short_text.resize(n);
    const std::filesystem::path short_name(short_text);
    ASSERT_NE(short_name.filename(), profile.filename()) << text(short_name);
    const std::filesystem::path upper = tmp / std::string("JOSÉ LONG NAME");
    const std::filesystem::path prefixed(L"\\\\?\\" + profile.native());
    const ProtectedFolders protect(/*with_temp=*/false, {});
    for (const std::filesystem::path& name : {short_name, upper, prefixed}) {
        SCOPED_TRACE(text(name));
        EXPECT_EQ(protect.refusal(name), "是共享文件夹“用户文件夹”");
        EXPECT_EQ(protect.refusal(name / "DOCUMENTS"), "是共享文件夹“文档”");
        const std::optional<std::string> work = protect.refusal(name / "Documents" / "Work");
        ASSERT_TRUE(work);
        EXPECT_EQ(work->rfind("位于用户文件夹“文档”中", 0), 0u) << *work;
    }
#endif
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
