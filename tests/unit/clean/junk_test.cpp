#include "backend/clean/junk.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>

#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/dir_walker.h"
#include "unit/clean/junk_engine.h"
#include "unit/clean/junk_table.h"

namespace brenvo {
namespace {

using test::JunkEngineTest;
using test::Report;
using test::text;
using test::write_file;

TEST_F(JunkEngineTest, LocationTableOrderProfilesAndDeDuplication) {
    env.set("TEMP", text(local / "Temp"));  // the usual case: the same folder twice
    env.set("WINDIR", text(tmp / "win"));
    env.set("APPDATA", text(tmp / "roaming"));
    std::filesystem::create_directories(local / "Temp");
    auto chrome = local / "Google" / "Chrome" / "User Data";
    for (const char* p : {"Default", "Profile 1", "profile 3", "Profile", "Crashpad"})
        std::filesystem::create_directories(chrome / p);
    // A link to a profile is no profile of its own (where the system makes
    // one: Wine makes no links to folders).
    std::error_code ec;
    std::filesystem::create_directory_symlink(chrome / "Default", chrome / "Profile 9", ec);
    std::filesystem::create_directories(local / "Mozilla" / "Firefox" / "Profiles" / "abcd.default-release");

    // The table's junk and privacy rows as this profile gives them: the local
    // Temp folder once, under TEMP's row; Chrome's two profiles and Firefox's
    // one; no Edge or WebView2.
    const std::vector<test::JunkTableRow> want = test::junk_table_listed({"junk", "privacy"});
    ASSERT_FALSE(want.empty()) << "the table was not read";
    JunkLocations l = junk_scan_locations();
    // Profile folders come in listing order, so the second profile's rows
    // are compared apart from the order.
    auto apart = [](std::vector<std::string> categories) {
        std::vector<std::string> second;
        std::erase_if(categories, [&](const std::string& c) {
            const bool in_second = c.find("（Profile 1）") != std::string::npos;
            if (in_second) second.push_back(c);
            return in_second;
        });
        return std::make_pair(categories, second);
    };
    EXPECT_EQ(apart(categories(l)), apart(test::categories_of(want)))
        << ::testing::PrintToString(categories(l));
    for (const JunkLocation& got : l) {
        const auto row = std::find_if(want.begin(), want.end(), [&](const test::JunkTableRow& r) {
            return r.category == got.category;
        });
        if (row != want.end()) {
            EXPECT_EQ(got.path, row->path) << got.category;
        }
    }
    EXPECT_EQ(l[0].path, local / "Temp");
}

TEST_F(JunkEngineTest, NothingSetMeansNoLocations) {
    env.clear();
    EXPECT_TRUE(junk_scan_locations().empty());
}

TEST_F(JunkEngineTest, ScanCountsRegularFilesLargestFirstWithItsTexts) {
    JunkLocations l = {
        {"A", tmp / "a"}, {"B", tmp / "b"}, {"C", tmp / "c"}, {"D", tmp / "d.db"}, {"E", tmp / "e"}};
    write_file(tmp / "a" / "x", std::string(10, 'x'));
    write_file(tmp / "a" / "sub" / "y", std::string(20, 'y'));
#ifndef _WIN32  // no FIFOs in a Windows folder
    ASSERT_EQ(::mkfifo((tmp / "a" / "pipe").c_str(), 0600), 0);
#endif
    std::error_code ec;  // a link is not counted (where the system makes one)
    std::filesystem::create_symlink(tmp / "d.db", tmp / "a" / "link", ec);
    write_file(tmp / "b" / "empty", "");             // only empty files: no row
    write_file(tmp / "d.db", std::string(30, 'd'));  // a single file as location
    write_file(tmp / "e" / "z", std::string(40, 'z'));
    // C does not exist.
    JunkScanOutcome r = scan_junk_locations(l, recorder(), nullptr);
    ASSERT_TRUE(r.ok());
    // Equal sizes keep the location order.
    EXPECT_EQ(r.items, (std::vector<JunkItem>{
                           {"E", tmp / "e", 40, 1}, {"A", tmp / "a", 30, 2}, {"D", tmp / "d.db", 30, 1}}));
    ASSERT_EQ(reports.size(), 12u);
    EXPECT_EQ(reports.front(), (Report{0, 5, "正在准备扫描范围..."}));
    EXPECT_EQ(reports[1], (Report{0, 5, "正在扫描 A"}));
    EXPECT_EQ(reports[2], (Report{1, 5, "已扫描 A"}));
    EXPECT_EQ(reports[10], (Report{5, 5, "已扫描 E"}));
    EXPECT_EQ(reports.back(), (Report{5, 5, "正在汇总扫描结果..."}));
}

TEST_F(JunkEngineTest, ScanSkipsUnreadableEntriesAndTheDataFolder) {
    write_file(tmp / "a" / "ok", "12");
    write_file(tmp / "a" / "secret", "1234");
    write_file(data_root / "quarantine" / "q", "123456");
    fs::FsFaults f;
    f.unreadable = {text(tmp / "a" / "secret")};
    fs::set_fs_faults_for_testing(&f);
    JunkScanOutcome r = scan_junk_locations({{"A", tmp / "a"}, {"Root", tmp.path()}}, {}, nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.items, (std::vector<JunkItem>{{"A", tmp / "a", 2, 1}, {"Root", tmp.path(), 2, 1}}));
}

TEST_F(JunkEngineTest, ScanStopsWhenTheTokenIsSet) {
    for (int i = 0; i < 50; ++i) write_file(tmp / "a" / std::to_string(i), "x");
    CancelToken token;
    int visits = 0;
    JunkProgress cancel_on_scan = [&](std::uint64_t, std::uint64_t, std::string_view text) {
        ++visits;
        if (text == "正在扫描 A") token.cancel();
    };
    JunkScanOutcome r = scan_junk_locations({{"A", tmp / "a"}, {"B", tmp / "a"}}, cancel_on_scan, &token);
    EXPECT_EQ(r.error, "扫描已取消");
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(visits, 2);
}

}  // namespace
}  // namespace brenvo
