#include "backend/clean/junk.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/path_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"
#include "unit/clean/junk_table.h"

namespace brenvo {
namespace {

using test::text;

// The local times below are Shanghai's.

using namespace std::chrono;
using test::read_file;
using test::TempDir;
using test::write_file;
#ifndef _WIN32
using test::in_private_mount_namespace;
#endif

struct Report {
    std::uint64_t done, total;
    std::string text;
    bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "(" << r.done << "," << r.total << "," << r.text << ")";
}

// A Windows profile laid out in a temporary folder, with the platform's
// Windows environment pointing into it.
class JunkEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "local";
        std::filesystem::create_directories(local);
        env.set("LOCALAPPDATA", text(local));
        data_root = tmp / "data";
        set_walk_protected_dir(data_root);
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
        set_walk_protected_dir({});
        set_quarantine_group_for_testing(0, 0);
    }
    std::vector<std::string> categories(const JunkLocations& l) {
        std::vector<std::string> r;
        for (const auto& x : l) r.push_back(x.category);
        return r;
    }
    JunkProgress recorder() {
        return [this](std::uint64_t d, std::uint64_t t, std::string_view s) {
            reports.push_back({d, t, std::string(s)});
        };
    }

    WindowsEnvironment env;
    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 1h};
    TempDir tmp;
    std::filesystem::path local, data_root;
    std::vector<Report> reports;
};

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

TEST_F(JunkEngineTest, CleanMovesFilesKeepsLockedOnesAndSummarises) {
    auto a = tmp / "a";
    write_file(a / "one", "1");
    write_file(a / "sub" / "two", "22");
    write_file(a / "held" / "in-use", "333");
    write_file(a / "held" / "free", "4");
    write_file(tmp / "outside", "kept");
#ifndef _WIN32  // no FIFOs in a Windows folder, and links only with a privilege
    ASSERT_EQ(::mkfifo((a / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(tmp / "outside", a / "link");
#endif
    write_file(tmp / "single.db", "55555");
    fs::FsFaults f;
    f.locked = {text(a / "held" / "in-use")};
    fs::set_fs_faults_for_testing(&f);

    std::vector<JunkItem> targets = {
        {"A", a, 10, 4}, {"Gone", tmp / "gone", 1, 1}, {"Single", tmp / "single.db", 5, 1}};
#ifdef _WIN32
    const std::uint64_t total = 6, moved = 4, failed = 1;
#else
    const std::uint64_t total = 8, moved = 5, failed = 2;
#endif
    EXPECT_EQ(count_files_to_clean(targets), total);
    JunkCleanOutcome r = clean_junk_items(targets, recorder(), data_root);
    ASSERT_TRUE(r.ok()) << r.error;
    auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";
    // The FIFO stays where it is and counts as not cleaned; the link to a
    // file is moved (the link, not the file).
    EXPECT_EQ(r.summary, quarantine_summary(moved, failed, batch));
    EXPECT_EQ(r.moved, moved);
    EXPECT_EQ(r.failed, failed);
    EXPECT_EQ(r.moved_bytes, 1u + 2u + 1u + 5u);

    EXPECT_TRUE(std::filesystem::is_directory(a));       // the target folder stays
    EXPECT_FALSE(std::filesystem::exists(a / "sub"));    // emptied sub-folder removed
    EXPECT_EQ(read_file(a / "held" / "in-use"), "333");  // locked file stays, and its folder
    EXPECT_FALSE(std::filesystem::exists(a / "held" / "free"));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::exists(a / "pipe"));  // special files are left alone
    EXPECT_FALSE(std::filesystem::is_symlink(a / "link"));
#endif
    EXPECT_EQ(read_file(tmp / "outside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(tmp / "single.db"));
    EXPECT_EQ(read_file(batch / quarantine_item_name(a / "sub" / "two")), "22");
    EXPECT_FALSE(std::filesystem::exists(batch / quarantine_item_name(a / "held" / "in-use")))
        << "no copy of the locked file";
    EXPECT_EQ(test::moved_manifest_lines(read_file(batch / "manifest.jsonl")).size(), moved);

    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[0], (Report{0, 0, "正在统计待清理文件..."}));
    EXPECT_EQ(reports[1], (Report{0, total, "准备清理 " + std::to_string(total) + " 个文件..."}));
    EXPECT_EQ(reports[2], (Report{1, total, "正在清理 A"}));
    EXPECT_EQ(reports.back(), (Report{total, total, "清理完成"}));
    EXPECT_EQ(reports[reports.size() - 2], (Report{total, total, "正在清理 Single"}));
}

// A full disk: no file's line can be written, so none moves, and the
// summary counts every one as failed. The emptied-folder rule still holds:
// a folder whose files stayed is kept.
TEST_F(JunkEngineTest, ACleanOnAFullDiskMovesNothingAndCountsEveryFileAsFailed) {
    const auto a = tmp / "a";
    write_file(a / "one", "1");
    write_file(a / "sub" / "two", "22");
    write_file(tmp / "single.db", "333");
    fs::FsFaults f;
    f.appends_fail_after_bytes = 0;
    fs::set_fs_faults_for_testing(&f);
    const JunkCleanOutcome r =
        clean_junk_items({{"A", a, 3, 2}, {"Single", tmp / "single.db", 3, 1}}, {}, data_root);
    fs::set_fs_faults_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    const auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";
    EXPECT_EQ(r.summary, quarantine_summary(0, 3, batch));
    EXPECT_EQ(r.moved, 0u);
    EXPECT_EQ(r.failed, 3u);
    EXPECT_EQ(r.moved_bytes, 0u);
    EXPECT_EQ(read_file(a / "one"), "1");
    EXPECT_EQ(read_file(a / "sub" / "two"), "22");
    EXPECT_EQ(read_file(tmp / "single.db"), "333");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(batch))
        left.push_back(text(e.path().filename()));
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"manifest.jsonl"});
}

// Many files move in groups (here of at most 100 items, or of those in at
// most 3 folders), each file's line on the disk before it moves; emptied
// folders go once the files below them have moved, in whichever group. When
// the disk fills after a group's lines are written, that group's files move
// and count as moved (their lines are there), the rest fail: the summary
// says both, and every file in the batch folder has its line.
TEST_F(JunkEngineTest, ManyFilesMoveInGroupsAndADiskThatFillsMidwayIsCountedTruthfully) {
    set_quarantine_group_for_testing(100, 3);
    const auto a = tmp / "a";
    auto make_tree = [&] {
        for (int i = 0; i < 600; ++i)
            write_file(a / ("d" + std::to_string(i % 7)) / ("e" + std::to_string(i % 3)) /
                           ("f" + std::to_string(i) + ".tmp"),
                       "x");
    };
    const auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";

    // Every move finds its own line in the manifest already.
    make_tree();
    std::uint64_t checked = 0;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        if (at != fs::FsStep::BeforeMove) return;
        ++checked;
        const std::string m = read_file(batch / "manifest.jsonl");
        const std::string line = "\"original_path\":" + nlohmann::json(std::string(path)).dump();
        ASSERT_NE(m.find(line), std::string::npos) << path;
    });
    JunkCleanOutcome r = clean_junk_items({{"A", a, 600, 600}}, {}, data_root);
    fs::set_fs_step_hook_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(checked, 600u);
    EXPECT_EQ(r.summary, quarantine_summary(600, 0, batch));
    EXPECT_TRUE(std::filesystem::is_empty(a)) << "emptied folders go after their files";
    const std::string manifest = read_file(batch / "manifest.jsonl");
    EXPECT_EQ(test::moved_manifest_lines(manifest).size(), 600u);

    // The first group's lines, as the run above wrote them: a disk with room
    // for exactly those fills once that group has moved.
    std::uint64_t first_group = 0;
    for (std::size_t at = 0, nl; (nl = manifest.find('\n', at)) != std::string::npos; at = nl + 1) {
        if (manifest.compare(nl - 19, 19, ",\"state\":\"pending\"}") != 0) break;
        first_group = nl + 1;
    }
    ASSERT_GT(first_group, 0u);
    const std::uint64_t group = std::count(manifest.begin(), manifest.begin() + first_group, '\n');
    ASSERT_LT(group, 600u);
    std::filesystem::remove_all(data_root);
    make_tree();
    fs::FsFaults f;
    f.appends_fail_after_bytes = first_group;
    fs::set_fs_faults_for_testing(&f);
    r = clean_junk_items({{"A", a, 600, 600}}, {}, data_root);
    fs::set_fs_faults_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.summary, quarantine_summary(group, 600 - group, batch));
    EXPECT_EQ(read_file(batch / "manifest.jsonl"), manifest.substr(0, first_group));
    std::uint64_t in_batch = 0, at_source = 0;
    for (const auto& e : std::filesystem::directory_iterator(batch)) {
        if (e.path().filename() == "manifest.jsonl") continue;
        ++in_batch;
        EXPECT_NE(manifest.find("\"quarantine_path\":" + nlohmann::json(text(e.path())).dump()),
                  std::string::npos);
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(a)) at_source += e.is_regular_file();
    EXPECT_EQ(in_batch, group);
    EXPECT_EQ(at_source, 600 - group);
}

// After the walk listed a sub-folder, another program renames it away and puts
// a link to a folder outside the location in its place. The clean goes on in
// the folder it listed and never takes a file through the link, whether the
// files are renamed or copied into the quarantine.
TEST_F(JunkEngineTest, CleanNeverReachesThroughASubFolderSwappedForALink) {
#ifdef _WIN32
    GTEST_SKIP() << "no folder is held open on Windows: an entry is named by its path there";
#endif
    for (int copy_path = 0; copy_path < 2; ++copy_path) {
        TempDir root;
        const auto a = root / "a", victim = root / "victim";
        for (const char* n : {"f1", "f2", "f3"}) {
            write_file(a / "sub" / n, std::string("junk ") + n);
            write_file(victim / n, std::string("keep ") + n);
        }
        fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
            if (at != fs::FsStep::BeforeMove || std::filesystem::exists(a / "sub.old")) return;
            if (path_from_utf8(path).parent_path() != a / "sub") return;
            std::filesystem::rename(a / "sub", a / "sub.old");
            std::filesystem::create_directory_symlink(victim, a / "sub");
        });
        fs::FsFaults f;
        if (copy_path) f.exdev_renames = 100;
        fs::set_fs_faults_for_testing(&f);

        JunkCleanOutcome r = clean_junk_items({{"A", a, 1, 3}}, {}, root / "data");
        fs::set_fs_step_hook_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.moved, 3u) << copy_path;
        EXPECT_EQ(r.failed, 0u) << copy_path;
        ASSERT_TRUE(std::filesystem::exists(a / "sub.old")) << "the swap never happened";
        for (const char* n : {"f1", "f2", "f3"}) {
            EXPECT_EQ(read_file(victim / n), std::string("keep ") + n) << copy_path;
            EXPECT_FALSE(std::filesystem::exists(a / "sub.old" / n)) << copy_path;
        }
        const auto batch = root / "data" / "quarantine" / "junk-clean" / "20240501090000000";
        EXPECT_EQ(read_file(batch / quarantine_item_name(a / "sub" / "f2")), "junk f2") << copy_path;
        // The manifest names the place the walk found each file.
        const std::string manifest = read_file(batch / "manifest.jsonl");
        EXPECT_NE(manifest.find("\"original_path\":\"" + text(a / "sub" / "f3") + "\""), std::string::npos);
        EXPECT_EQ(manifest.find(text(victim)), std::string::npos);
    }
}

// Links in a junk folder: one to a file is moved itself, by a rename or, where
// that fails, as a copy of the file's bytes with only the link removed; the
// file it leads to stays as it was, and frees nothing. A link to a folder and
// a dangling link stay and count as failed, clean after clean.
TEST_F(JunkEngineTest, CleanMovesLinksToFilesNeverWhatTheyLeadTo) {
    const auto a = tmp / "a", outside = tmp / "outside";
    write_file(outside / "big.iso", std::string(4000, 'i'));
    write_file(outside / "folder" / "keep.txt", "keep");
    std::error_code ec;
    std::filesystem::create_directories(a);
    std::filesystem::create_symlink(outside / "big.iso", a / "to-file", ec);
    if (ec || !std::filesystem::is_symlink(a / "to-file"))
        GTEST_SKIP() << "this system makes no links to files here";
    std::filesystem::create_directory_symlink(outside / "folder", a / "to-folder");
    std::filesystem::create_symlink(outside / "gone", a / "dangling");
    write_file(a / "plain.tmp", "12");

    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "renamed");
        if (!std::filesystem::is_symlink(a / "to-file"))
            std::filesystem::create_symlink(outside / "big.iso", a / "to-file");
        write_file(a / "plain.tmp", "12");
        fs::FsFaults f;
        if (copy) f.exdev_renames = 100;
        fs::set_fs_faults_for_testing(&f);
        const JunkCleanOutcome r = clean_junk_items({{"A", a, 2, 1}}, {}, data_root / (copy ? "c" : "r"));
        fs::set_fs_faults_for_testing(nullptr);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.moved, 2u);
        EXPECT_EQ(r.failed, 2u);
        EXPECT_EQ(r.moved_bytes, 2u);  // the link's file stays: nothing of it is freed

        EXPECT_EQ(read_file(outside / "big.iso"), std::string(4000, 'i'));
        EXPECT_EQ(read_file(outside / "folder" / "keep.txt"), "keep");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(a / "to-file")));
        EXPECT_TRUE(std::filesystem::is_symlink(a / "to-folder"));
        EXPECT_TRUE(std::filesystem::is_symlink(a / "dangling"));
        const auto batch = data_root / (copy ? "c" : "r") / "quarantine" / "junk-clean" / "20240501090000000";
        const auto moved = batch / quarantine_item_name(a / "to-file");
        EXPECT_EQ(std::filesystem::is_symlink(moved), !copy);
        EXPECT_EQ(read_file(moved), std::string(4000, 'i'));
        // The manifest names the link and the size of its file.
        const std::string manifest = read_file(batch / "manifest.jsonl");
        EXPECT_NE(manifest.find("\"original_path\":\"" + text(a / "to-file") + "\""), std::string::npos);
        EXPECT_NE(manifest.find("\"bytes\":4000}"), std::string::npos);
        EXPECT_EQ(manifest.find(text(outside)), std::string::npos);
    }
}

// A folder mounted inside a junk folder (another file system, or a bind mount
// of a folder elsewhere, such as the user's documents) is none of its
// content: the scan does not measure it, the count does not count it, and
// the clean neither moves its files nor removes its folders. A location that
// is itself a mount is measured and cleaned as any folder.
TEST_F(JunkEngineTest, MountedFoldersBelowALocationAreNeverEntered) {
#ifdef _WIN32
    // A volume mounted on a folder is a mount-point reparse point: a link,
    // never entered, and (as a link to a folder) no file to move. Wine shows
    // a folder where Linux mounted another file system as one;
    // tests/wine/mount_point_test.sh mounts one in "usb" of a junk folder.
    const char* prepared = std::getenv("BRENVO_TEST_MOUNTED_JUNK");
    if (!prepared)
        GTEST_SKIP() << "needs a junk folder with a volume mounted in it: tests/wine/mount_point_test.sh";
    const std::filesystem::path a = path_from_utf8(std::string_view(prepared));
    ASSERT_EQ(fs::file_info(a / "usb", false).info.kind, fs::FileKind::Symlink)
        << "not shown as a mount point";
    ASSERT_EQ(read_file(a / "usb" / "file.bin"), "on the mounted volume");
    const JunkScanOutcome scan = scan_junk_locations({{"A", a}}, {}, nullptr);
    EXPECT_EQ(scan.items, (std::vector<JunkItem>{{"A", a, 8, 1}}));
    EXPECT_EQ(count_files_to_clean({{"A", a, 8, 1}}), 2u);  // the file and the mount point
    const JunkCleanOutcome clean = clean_junk_items({{"A", a, 8, 1}}, {}, data_root);
    EXPECT_EQ(clean.moved, 1u);
    EXPECT_EQ(clean.failed, 1u);
    EXPECT_FALSE(std::filesystem::exists(a / "own.tmp"));
    EXPECT_EQ(read_file(a / "usb" / "file.bin"), "on the mounted volume");
#else
    const auto a = tmp / "a", b = tmp / "b", docs = tmp / "outside" / "docs";
    write_file(a / "own.tmp", std::string(10, 'o'));
    write_file(a / "sub" / "x.tmp", std::string(20, 'x'));
    write_file(docs / "report.docx", std::string(1000, 'r'));
    write_file(docs / "sub" / "photo.jpg", std::string(2000, 'p'));
    std::filesystem::create_directories(a / "docs-mount");
    std::filesystem::create_directories(a / "usb");
    std::filesystem::create_directories(a / "sub" / "deep-mount");
    std::filesystem::create_directories(b);

    const std::string report = in_private_mount_namespace([&]() -> std::string {
        if (::mount(docs.c_str(), (a / "docs-mount").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(docs.c_str(), (a / "sub" / "deep-mount").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no bind mount: ") + std::strerror(errno);
        if (::mount("none", (a / "usb").c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount("none", b.c_str(), "tmpfs", 0, nullptr) != 0)
            return std::string("SKIP: no tmpfs mount: ") + std::strerror(errno);
        write_file(a / "usb" / "file.bin", std::string(3000, 'u'));
        write_file(b / "junk", std::string(5, 'j'));

        std::string r;
        const JunkScanOutcome scan = scan_junk_locations({{"A", a}, {"B", b}}, {}, nullptr);
        for (const JunkItem& i : scan.items)
            r += "scan " + i.category + " " + std::to_string(i.size) + " " + std::to_string(i.file_count) +
                 "\n";
        r += "count " + std::to_string(count_files_to_clean({{"A", a, 30, 2}})) + "\n";
        const JunkCleanOutcome clean = clean_junk_items({{"A", a, 30, 2}, {"B", b, 5, 1}}, {}, data_root);
        r += "clean " + std::to_string(clean.moved) + " moved " + std::to_string(clean.failed) + " failed\n";
        for (const auto& p :
             {docs / "report.docx", docs / "sub" / "photo.jpg", a / "usb" / "file.bin",
              a / "docs-mount" / "report.docx", a / "sub" / "deep-mount" / "sub" / "photo.jpg"})
            r += (std::filesystem::exists(p) ? "kept " : "gone ") + text(p) + "\n";
        for (const auto& p : {a / "own.tmp", a / "sub" / "x.tmp", b / "junk"})
            r += (std::filesystem::exists(p) ? "kept " : "gone ") + text(p) + "\n";
        return r;
    });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report,
              "scan A 30 2\n"
              "scan B 5 1\n"
              "count 2\n"
              "clean 3 moved 0 failed\n"
              "kept " +
                  text(docs / "report.docx") +
                  "\n"
                  "kept " +
                  text(docs / "sub" / "photo.jpg") +
                  "\n"
                  "kept " +
                  text(a / "usb" / "file.bin") +
                  "\n"
                  "kept " +
                  text(a / "docs-mount" / "report.docx") +
                  "\n"
                  "kept " +
                  text(a / "sub" / "deep-mount" / "sub" / "photo.jpg") +
                  "\n"
                  "gone " +
                  text(a / "own.tmp") +
                  "\n"
                  "gone " +
                  text(a / "sub" / "x.tmp") +
                  "\n"
                  "gone " +
                  text(b / "junk") + "\n");
    // The mounts ended with their namespace; the folders they stood on stay.
    EXPECT_TRUE(std::filesystem::is_directory(a / "docs-mount"));
    EXPECT_TRUE(std::filesystem::is_directory(a / "sub" / "deep-mount"));
    EXPECT_EQ(read_file(docs / "report.docx"), std::string(1000, 'r'));
#endif
}

TEST_F(JunkEngineTest, CleanReportsAtMostAboutTwoHundredTimes) {
    for (int i = 0; i < 1000; ++i) write_file(tmp / "a" / std::to_string(i), "x");
    JunkCleanOutcome r = clean_junk_items({{"A", tmp / "a", 1000, 1000}}, recorder(), data_root);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.moved, 1000u);
    // first file, every fifth file, the end: 1 + 200 + the two opening and one closing reports
    EXPECT_EQ(reports.size(), 3u + 1u + 200u);
}

TEST_F(JunkEngineTest, CleanFailsWhenNoBatchFolderCanBeMade) {
    write_file(tmp / "a" / "x", "x");
    fs::FsFaults f;
    f.uncreatable = {text(data_root)};
    fs::set_fs_faults_for_testing(&f);
    JunkCleanOutcome r = clean_junk_items({{"A", tmp / "a", 1, 1}}, {}, data_root);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "x"));
}

}  // namespace
}  // namespace brenvo

// ---- Handlers on virtual time ------------------------------------------

#include "backend/clean/cdrive.h"
#include "backend/frame/handlers.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "platform/known_folders.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

class JunkHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "local";
        folders.set(KnownFolder::LocalAppData, local);
        set_known_folders_for_testing(&folders);
        env.set("LOCALAPPDATA", text(local));
        env.set("TEMP", text(local / "Temp"));
        write_file(local / "Temp" / "setup.log", std::string(3000, 't'));
        write_file(local / "Temp" / "sub" / "x.tmp", std::string(1000, 'x'));
        write_file(local / "D3DSCache" / "shader", std::string(500, 's'));
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
    }
    std::string last_log() {
        return h.state()->log.front().message;
    }

    WindowsEnvironment env;
    std::filesystem::path local;
    KnownFolderTable folders;  // only LocalAppData is known
    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 1h};
    TempDir tmp;
    test::BackendHarness h;
};

TEST_F(JunkHandlerTest, ScanFillsTheListLargestFirstAndIgnoresASecondPress) {
    on_scan_junk(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->scan_running);
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Junk);
        EXPECT_EQ(s->running_tasks, 1u);
        EXPECT_EQ(s->status_text, "正在扫描垃圾...");
        EXPECT_EQ(s->scan_status_text, "正在准备垃圾扫描...");
    }
    on_scan_junk(h.backend);
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    ASSERT_EQ(s->junk_items.size(), 2u);
    EXPECT_EQ(s->junk_items[0], (JunkItem{"用户临时文件", local / "Temp", 4000, 2}));
    EXPECT_EQ(s->junk_items[1].category, "DirectX 着色器缓存");
    EXPECT_EQ(s->scan_status_text, "垃圾扫描完成");
    EXPECT_FLOAT_EQ(s->scan_progress, 1.0f);
    EXPECT_EQ(s->status_text, "垃圾扫描完成，发现 2 个位置，共 " + format_size(4500));
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_EQ(s->log.front().message, s->status_text);
}

TEST_F(JunkHandlerTest, OnlyTheJunkScanResetsTheCleanLine) {
    std::filesystem::create_directories(tmp / "dupes");
    const std::pair<const char*, void (*)(const Backend&)> scans[] = {
        {"junk", on_scan_junk},
        {"drive C", on_scan_cdrive},
        {"large files", on_scan_large_files},
        {"duplicates", on_scan_duplicates},
    };
    for (const auto& [name, scan] : scans) {
        {
            auto s = h.state();
            s->clean_status_text = "之前的清理";
            s->clean_task_progress = 1;
            s->scan_locations = {tmp / "dupes"};
        }
        scan(h.backend);
        EXPECT_TRUE(h.state()->scan_running) << name;
        const bool junk = std::string(name) == "junk";
        EXPECT_EQ(h.state()->clean_status_text, junk ? "" : "之前的清理") << name;
        EXPECT_FLOAT_EQ(h.state()->clean_task_progress, junk ? 0.0f : 1.0f) << name;
        h.settle();
    }
}

TEST_F(JunkHandlerTest, NothingFound) {
    env.clear();
    on_scan_junk(h.backend);
    h.settle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_EQ(h.state()->status_text, "未发现可清理垃圾");
}

TEST_F(JunkHandlerTest, StopShowsCancelledAtOnceAndDropsTheLateResult) {
    h.state()->junk_items = {{"旧", tmp / "old", 1, 1}};
    on_scan_junk(h.backend);
    on_stop_scan(h.backend);
    {
        auto s = h.state();
        EXPECT_FALSE(s->scan_running);
        EXPECT_EQ(s->running_tasks, 0u);
        EXPECT_EQ(s->scan_status_text, "垃圾扫描已取消");
        EXPECT_EQ(s->status_text, "垃圾扫描已取消");
        EXPECT_EQ(s->log.front().message, "用户取消了垃圾扫描");
    }
    h.settle();  // the worker ends with "扫描已取消" under an old id
    auto s = h.state();
    EXPECT_EQ(s->status_text, "垃圾扫描已取消");
    EXPECT_EQ(s->junk_items, (std::vector<JunkItem>{{"旧", tmp / "old", 1, 1}}));
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->log.front().message, "用户取消了垃圾扫描");

    on_stop_scan(h.backend);  // nothing runs: nothing changes
    EXPECT_EQ(h.state()->log.front().message, "用户取消了垃圾扫描");
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(JunkHandlerTest, StopNamesTheRunningTool) {
    struct Case {
        CleanupTool tool;
        std::string text;
    } cases[] = {
        {CleanupTool::Registry, "注册表扫描已取消"},   {CleanupTool::CDrive, "C 盘瘦身扫描已取消"},
        {CleanupTool::LargeFiles, "大文件扫描已取消"}, {CleanupTool::Duplicates, "重复文件扫描已取消"},
        {CleanupTool::StartupItems, "当前扫描已取消"}, {CleanupTool::None, "当前扫描已取消"}};
    for (const auto& c : cases) {
        {
            auto s = h.state();
            s->scan_running = true;
            s->running_tasks = 1;
            s->cleanup_tool = c.tool;
            s->duplicate_scope_shown = false;
        }
        on_stop_scan(h.backend);
        EXPECT_EQ(h.state()->status_text, c.text);
        EXPECT_EQ(h.state()->duplicate_scope_shown, c.tool == CleanupTool::Duplicates);
    }
}

TEST_F(JunkHandlerTest, CleanWithTickedRowsMovesOnlyThoseAndSummarises) {
    on_scan_junk(h.backend);
    h.settle();
    fs::FsFaults f;
    f.locked = {text(local / "Temp" / "sub" / "x.tmp")};
    fs::set_fs_faults_for_testing(&f);
    on_toggle_junk_item(h.backend, 0, true);
    on_toggle_junk_item(h.backend, 7, true);   // no such row
    on_toggle_junk_item(h.backend, -1, true);  // no such row
    EXPECT_EQ(h.state()->junk_selection, SelectionKeys{text(local / "Temp")});
    on_clean_junk(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->clean_running);
        EXPECT_EQ(s->clean_status_text, "正在统计待清理文件...");
    }
    on_clean_junk(h.backend);  // ignored while the clean runs
    on_scan_junk(h.backend);   // and so is a scan
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    auto batch = data_root_dir() / "quarantine" / "junk-clean" / "20240501090000000";
    EXPECT_EQ(s->status_text, quarantine_summary(1, 1, batch));
    EXPECT_EQ(s->log.front().message, s->status_text);
    EXPECT_EQ(s->clean_status_text, "垃圾清理完成");
    EXPECT_FLOAT_EQ(s->clean_task_progress, 1.0f);
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    ASSERT_EQ(s->junk_items.size(), 1u);  // the cleaned row goes, failures included
    EXPECT_EQ(s->junk_items[0].category, "DirectX 着色器缓存");
    EXPECT_TRUE(s->junk_selection.empty());
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{1, 1, 3000}));  // the locked file freed nothing
    EXPECT_TRUE(std::filesystem::exists(local / "Temp" / "sub" / "x.tmp"));
    EXPECT_FALSE(std::filesystem::exists(local / "Temp" / "setup.log"));
    EXPECT_TRUE(std::filesystem::exists(local / "D3DSCache" / "shader"));
}

TEST_F(JunkHandlerTest, ARowWhosePathIsNotTextShowsItsTickAndIsCleanedAlone) {
    const std::filesystem::path bad = tmp / "bad\xff";
    write_file(bad / "x", "1");
    write_file(tmp / "good" / "y", "2");
    h.state()->junk_items = {{"A", bad, 1, 1}, {"B", tmp / "good", 1, 1}};
    on_toggle_junk_item(h.backend, 0, true);
    ASSERT_EQ(h.clean().get_junk_rows().size(), 2u);
    EXPECT_TRUE(h.clean().get_junk_rows()[0].selected);
    EXPECT_FALSE(h.clean().get_junk_rows()[1].selected);
    on_clean_junk(h.backend);
    h.settle();
    EXPECT_FALSE(std::filesystem::exists(bad / "x"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "good" / "y"));
    ASSERT_EQ(h.state()->junk_items.size(), 1u);
    EXPECT_EQ(h.state()->junk_items[0].category, "B");
}

TEST_F(JunkHandlerTest, CleanWithoutTicksCleansEveryRowAndWithoutRowsSaysSo) {
    on_scan_junk(h.backend);
    h.settle();
    on_select_all_junk(h.backend, true);
    EXPECT_EQ(h.state()->junk_selection.size(), 2u);
    on_select_all_junk(h.backend, false);
    on_clean_junk(h.backend);
    h.settle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_FALSE(std::filesystem::exists(local / "D3DSCache" / "shader"));
    EXPECT_TRUE(std::filesystem::is_directory(local / "D3DSCache"));

    on_clean_junk(h.backend);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->status_text, "没有可清理的垃圾");
    EXPECT_EQ(h.state()->log.front().message, "检查到没有可清理的垃圾");
}

TEST_F(JunkHandlerTest, CleanFailsWhenTheQuarantineCannotBeCreated) {
    h.state()->junk_items = {{"用户临时文件", local / "Temp", 4000, 2}};
    fs::FsFaults f;
    f.uncreatable = {text(data_root_dir())};
    fs::set_fs_faults_for_testing(&f);
    on_clean_junk(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->clean_status_text, "垃圾清理失败");
    EXPECT_EQ(s->status_text, "清理垃圾失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "清理垃圾失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(s->junk_items.size(), 1u);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(JunkHandlerTest, AWorkerThatCannotStartFailsTheScanAtOnce) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    on_scan_junk(h.backend);
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "垃圾扫描失败");
    EXPECT_EQ(s->log.front().message, "垃圾扫描失败：" + h.thread_error);
}

TEST_F(JunkHandlerTest, ScanSupersedesTheOverviewAnalysis) {
    CancelToken analysis;
    {
        auto s = h.state();
        s->overview_running = true;
        s->overview_cancel = analysis;
        s->overview_request_id = 4;
    }
    on_scan_junk(h.backend);
    auto s = h.state();
    EXPECT_TRUE(analysis.cancelled());
    EXPECT_FALSE(s->overview_running);
    EXPECT_EQ(s->overview_request_id, 5u);
}

// ---- A clean's list and ticks: taken at the click, worked out on the worker

class JunkCleanListTest : public JunkHandlerTest {
protected:
    void SetUp() override {
        JunkHandlerTest::SetUp();
        for (const char* name : {"a", "b", "c"}) write_file(tmp / name / "f", name);
    }
    JunkItem row(const char* name) { return {std::string("行") + name, tmp / name, 1, 1}; }
    std::string key(const char* name) { return path_text(tmp / name); }
    std::vector<std::string> listed(const std::vector<JunkItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.category);
        return out;
    }
    void start_clean(bool cdrive) {
        if (cdrive)
            on_clean_cdrive(h.backend);
        else
            on_clean_junk(h.backend);
        ASSERT_EQ(h.pending_workers(), 1u);
        ASSERT_TRUE(h.state()->clean_running);
    }
};

TEST_F(JunkCleanListTest, TheTargetsAreTheTicksOfTheClickAndTheListWithoutThemIsSwappedIn) {
    h.state()->junk_items = {row("a"), row("b"), row("c")};
    on_toggle_junk_item(h.backend, 0, true);
    on_toggle_junk_item(h.backend, 1, true);
    start_clean(false);
    // Ticked and unticked while the clean runs: it cleans what the click took.
    on_toggle_junk_item(h.backend, 2, true);
    on_toggle_junk_item(h.backend, 0, false);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(listed(s->junk_items.get()), (std::vector<std::string>{"行c"}));
    EXPECT_FALSE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "b" / "f"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
    EXPECT_TRUE(s->junk_selection.empty());  // a junk clean empties the ticks
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{2, 2, 2}));
    ASSERT_EQ(h.clean().get_junk_rows().size(), 1u);
    EXPECT_EQ(h.clean().get_junk_rows()[0].name, "行c");
    EXPECT_FALSE(h.clean().get_junk_rows()[0].selected);
}

TEST_F(JunkCleanListTest, EveryRowTickedInOneStepIsCleanedButTheOneUntickedBeforeTheClick) {
    h.state()->junk_items = {row("a"), row("b"), row("c")};
    on_select_all_junk(h.backend, true);
    EXPECT_EQ(h.state()->junk_selection.size(), 3u);
    on_toggle_junk_item(h.backend, 1, false);
    start_clean(false);
    h.settle();
    EXPECT_EQ(listed(h.state()->junk_items.get()), (std::vector<std::string>{"行b"}));
    EXPECT_TRUE(std::filesystem::exists(tmp / "b" / "f"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "c" / "f"));
}

TEST_F(JunkCleanListTest, AListReplacedWhileTheCleanRanLosesTheCleanedRowsTheOldWay) {
    h.state()->junk_items = {row("a"), row("b")};
    on_toggle_junk_item(h.backend, 0, true);
    start_clean(false);
    // The overview analysis delivers a new list meanwhile.
    h.state()->junk_items = {row("c"), row("a"), row("b")};
    h.settle();
    auto s = h.state();
    EXPECT_EQ(listed(s->junk_items.get()), (std::vector<std::string>{"行c", "行b"}));
    EXPECT_FALSE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
}

TEST_F(JunkCleanListTest, DriveCTicksChangedWhileTheCleanRanSurviveIt) {
    struct Case {
        const char* name;
        bool every;     // every row ticked in one step at the click
        bool replaced;  // a scan's list replaced the clean's meanwhile
    } cases[] = {{"ticked rows", false, false}, {"every row", true, false}, {"list replaced", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a", "b", "c"}) write_file(tmp / name / "f", name);
        {
            auto s = h.state();
            s->cdrive_items = {row("a"), row("b"), row("c")};
            s->cdrive_selection.clear();
        }
        if (c.every) {
            on_select_all_cdrive(h.backend, true);
            on_toggle_cdrive_item(h.backend, 2, false);
        } else {
            on_toggle_cdrive_item(h.backend, 0, true);
            on_toggle_cdrive_item(h.backend, 1, true);
        }
        start_clean(true);
        on_toggle_cdrive_item(h.backend, 1, false);  // one of the click's targets: it goes all the same
        on_toggle_cdrive_item(h.backend, 2, true);
        if (c.replaced) h.state()->cdrive_items = {row("a"), row("b"), row("c")};
        h.settle();
        auto s = h.state();
        EXPECT_EQ(listed(s->cdrive_items.get()), (std::vector<std::string>{"行c"}));
        EXPECT_EQ(s->cdrive_selection, SelectionKeys{key("c")});
        EXPECT_EQ(s->cdrive_selection.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(tmp / "b" / "f"));
        EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
        ASSERT_EQ(h.clean().get_cdrive_rows().size(), 1u);
        EXPECT_TRUE(h.clean().get_cdrive_rows()[0].selected);
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->running_tasks, 0u);
    }
}

TEST_F(JunkCleanListTest, TicksOfNoListedRowLeaveNothingToClean) {
    h.state()->junk_items = {row("a")};
    h.state()->junk_selection = {"a key of another list"};
    on_clean_junk(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "没有可清理的垃圾");
    EXPECT_EQ(s->log.front().message, "检查到没有可清理的垃圾");
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->junk_items.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_FALSE(std::filesystem::exists(data_root_dir() / "quarantine" / "junk-clean"));
}

}  // namespace
}  // namespace brenvo
