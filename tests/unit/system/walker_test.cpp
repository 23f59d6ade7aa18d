#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <map>

#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "system/dir_walker.h"

namespace brenvo {
namespace {

using test::TempDir;
using test::write_file;

// `p` below `root` as UTF-8 text with "/" between names, on every system.
std::string rel(const std::filesystem::path& p, const std::filesystem::path& root) {
    std::string text = path_to_utf8(p.lexically_relative(root));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

using test::text;

using test::make_folder_link;

// Relative path -> entry, for order-free checks.
std::map<std::string, WalkEntry> walk_all(const std::filesystem::path& root, WalkOptions opt = {},
                                          WalkStatus* status = nullptr) {
    std::map<std::string, WalkEntry> seen;
    WalkStatus s = walk_directory(root, opt, [&](const WalkEntry& e) {
        seen[rel(e.path, root)] = e;
        return WalkAction::Continue;
    });
    if (status) *status = s;
    return seen;
}

std::vector<std::string> keys(const std::map<std::string, WalkEntry>& m) {
    std::vector<std::string> r;
    for (const auto& [k, v] : m) r.push_back(k);
    return r;
}

class WalkerTest : public ::testing::Test {
protected:
    void TearDown() override {
        fs::set_fs_faults_for_testing(nullptr);
        set_walk_protected_dir({});
    }
    TempDir tmp;
};

TEST_F(WalkerTest, ReportsKindsSizesDepthsAndIdentities) {
    auto root = tmp / "root";
    write_file(root / "a.txt", "12345");
    write_file(root / "sub" / "deep" / "b.bin", std::string(1000, 'b'));
    // 清理 (clean up): a name outside any ANSI code page but the Chinese one.
    const std::string cjk = "\xe6\xb8\x85\xe7\x90\x86.log";
    write_file(root / path_from_utf8(std::string_view(cjk)), "xy");
    std::vector<std::string> expected{"a.txt", "sub", "sub/deep", "sub/deep/b.bin", cjk};
#ifndef _WIN32  // no FIFOs in a Windows folder
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    expected.push_back("pipe");
#endif
    std::sort(expected.begin(), expected.end());

    WalkStatus status;
    auto seen = walk_all(root, {}, &status);
    EXPECT_EQ(status, WalkStatus::Completed);
    EXPECT_EQ(keys(seen), expected);
    EXPECT_EQ(seen[cjk].name, cjk);
    EXPECT_EQ(seen[cjk].size, 2u);
    EXPECT_EQ(seen["a.txt"].kind, WalkKind::Regular);
    EXPECT_EQ(seen["a.txt"].size, 5u);
    EXPECT_EQ(seen["a.txt"].depth, 1);
    EXPECT_EQ(seen["sub/deep/b.bin"].size, 1000u);
    EXPECT_EQ(seen["sub/deep/b.bin"].depth, 3);
    EXPECT_EQ(seen["sub/deep/b.bin"].name, "b.bin");
#ifndef _WIN32
    EXPECT_EQ(seen["pipe"].kind, WalkKind::Other);
#endif
    EXPECT_EQ(seen["sub"].kind, WalkKind::Directory);

    // The identity the file layer reads for the same names; two files differ.
    for (const char* name : {"a.txt", "sub"}) {
        const fs::FileInfo info = fs::file_info(root / name, false).info;
        EXPECT_EQ(seen[name].inode, info.inode) << name;
        EXPECT_EQ(seen[name].device, info.device) << name;
    }
    EXPECT_NE(seen["a.txt"].inode, seen["sub/deep/b.bin"].inode);
}

TEST_F(WalkerTest, LinksBelowTheRootAreReportedNeverFollowed) {
    auto root = tmp / "root";
    write_file(root / "a.txt", "x");
    write_file(tmp / "outside" / "secret", "x");
    const bool linked = make_folder_link(tmp / "outside", root / "link");
#ifdef _WIN32
    if (!linked) GTEST_SKIP() << "this system makes no links to folders (Wine 8 makes none)";
#endif
    ASSERT_TRUE(linked);
    auto seen = walk_all(root);
    EXPECT_EQ(keys(seen), (std::vector<std::string>{"a.txt", "link"}));
    EXPECT_EQ(seen["link"].kind, WalkKind::Symlink);
}

TEST_F(WalkerTest, FolderRemovedMidWalkIsSkippedAndTheWalkGoesOn) {
    auto root = tmp / "root";
    for (const char* d : {"a", "b", "c", "d"}) {
        write_file(root / d / "f1", "1");
        write_file(root / d / "inner" / "f2", "2");
    }
    std::string first;
    std::vector<std::string> files;
    WalkStatus s = walk_directory(root, {}, [&](const WalkEntry& e) {
        if (e.depth == 1 && first.empty()) {
            first = e.name;
            // Everything else vanishes while the walk is under way, including
            // the inner folder of the one being walked.
            for (const char* d : {"a", "b", "c", "d"})
                if (first != d) std::filesystem::remove_all(root / d);
            std::filesystem::remove_all(root / first / "inner");
        }
        if (e.kind == WalkKind::Regular) files.push_back(rel(e.path, root));
        return WalkAction::Continue;
    });
    EXPECT_EQ(s, WalkStatus::Completed);
    EXPECT_EQ(files, std::vector<std::string>{first + "/f1"});
}

TEST_F(WalkerTest, UnreadableEntriesAreSkipped) {
    auto root = tmp / "root";
    write_file(root / "locked" / "hidden", "x");
    write_file(root / "open" / "visible", "x");
    write_file(root / "bad.txt", "x");
    write_file(root / "good.txt", "x");
    fs::FsFaults f;
    f.unreadable = {text(root / "locked"), text(root / "bad.txt")};
    fs::set_fs_faults_for_testing(&f);
    WalkStatus status;
    auto seen = walk_all(root, {}, &status);
    EXPECT_EQ(status, WalkStatus::Completed);
    EXPECT_EQ(keys(seen), (std::vector<std::string>{"good.txt", "open", "open/visible"}));

    f.unreadable = {text(root)};
    fs::set_fs_faults_for_testing(&f);
    EXPECT_EQ(walk_directory(root, {}, [](const WalkEntry&) { return WalkAction::Continue; }),
              WalkStatus::RootUnreadable);
}

TEST_F(WalkerTest, ExcludedAndProgramDataFoldersAreNeverEntered) {
    auto root = tmp / "root";
    write_file(root / "data" / "quarantine" / "q", "x");
    write_file(root / "skip" / "s", "x");
    write_file(root / "keep" / "k", "x");
    // Spelled differently from the walk's own paths: identity decides.
    set_walk_protected_dir(root / "keep" / ".." / "data");
    WalkOptions opt;
    opt.excluded = {root / "skip"};
    EXPECT_EQ(keys(walk_all(root, opt)), (std::vector<std::string>{"keep", "keep/k"}));

    opt.skip_program_data = false;
    EXPECT_EQ(walk_all(root, opt).count("data/quarantine/q"), 1u);

    // A walk rooted at the data folder itself finds nothing.
    EXPECT_TRUE(walk_all(root / "data").empty());
}

TEST_F(WalkerTest, VisitorAndCancelFlagControlTheWalk) {
    auto root = tmp / "root";
    write_file(root / "skipme" / "x", "x");
    for (int i = 0; i < 20; ++i) write_file(root / ("f" + std::to_string(i)), "x");

    auto seen = keys([&] {
        std::map<std::string, WalkEntry> m;
        walk_directory(root, {}, [&](const WalkEntry& e) {
            m[rel(e.path, root)] = e;
            return e.name == "skipme" ? WalkAction::SkipDirectory : WalkAction::Continue;
        });
        return m;
    }());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "skipme/x"), 0);
    EXPECT_EQ(seen.size(), 21u);

    int visits = 0;
    EXPECT_EQ(walk_directory(root, {},
                             [&](const WalkEntry&) {
                                 ++visits;
                                 return visits == 3 ? WalkAction::Stop : WalkAction::Continue;
                             }),
              WalkStatus::Stopped);
    EXPECT_EQ(visits, 3);

    std::atomic<bool> cancel{false};
    WalkOptions opt;
    opt.cancel = &cancel;
    visits = 0;
    EXPECT_EQ(walk_directory(root, opt,
                             [&](const WalkEntry&) {
                                 if (++visits == 5) cancel = true;
                                 return WalkAction::Continue;
                             }),
              WalkStatus::Cancelled);
    EXPECT_EQ(visits, 5);
}

TEST_F(WalkerTest, PathTextIsAlwaysSetAndPathObjectsOnlyOnRequest) {
    write_file(tmp / "root" / "d" / "f", "x");
    std::vector<std::string> texts;
    WalkOptions opt;
    opt.fill_path = false;
    // A trailing separator is not doubled in the entries' paths.
    walk_directory(tmp / "root" / "", opt, [&](const WalkEntry& e) {
        EXPECT_TRUE(e.path.empty());
        texts.emplace_back(e.path_text);
        return WalkAction::Continue;
    });
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{text(tmp / "root" / "d"), text(tmp / "root" / "d" / "f")}));
}

TEST_F(WalkerTest, ContentsFirstReportsAFolderAfterEverythingInIt) {
    auto root = tmp / "root";
    write_file(root / "a" / "b" / "f", "x");
    write_file(root / "a" / "g", "x");
    std::vector<std::string> order;
    WalkOptions opt;
    opt.contents_first = true;
    walk_directory(root, opt, [&](const WalkEntry& e) {
        order.push_back(rel(e.path, root));
        return WalkAction::Continue;
    });
    auto pos = [&](const std::string& s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
    ASSERT_EQ(order.size(), 4u);
    EXPECT_LT(pos("a/b/f"), pos("a/b"));
    EXPECT_LT(pos("a/b"), pos("a"));
    EXPECT_LT(pos("a/g"), pos("a"));
}

TEST_F(WalkerTest, RootForms) {
    write_file(tmp / "real" / "f", "x");
    write_file(tmp / "file", "x");
    auto nop = [](const WalkEntry&) { return WalkAction::Continue; };
    EXPECT_EQ(walk_directory(tmp / "missing", {}, nop), WalkStatus::RootMissing);
    EXPECT_EQ(walk_directory(tmp / "file", {}, nop), WalkStatus::RootNotDirectory);
    EXPECT_EQ(walk_directory(tmp / "file" / "below", {}, nop), WalkStatus::RootMissing);
    // A relative root names what it names from the current folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    const auto relative = walk_all("real");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(keys(relative), std::vector<std::string>{"f"});

    const bool linked = make_folder_link(tmp / "real", tmp / "rootlink");
#ifdef _WIN32
    if (!linked) GTEST_SKIP() << "this system makes no links to folders (Wine 8 makes none)";
#endif
    ASSERT_TRUE(linked);
    EXPECT_EQ(keys(walk_all(tmp / "rootlink")), std::vector<std::string>{"f"});
    WalkOptions opt;
    opt.follow_root_link = false;
    EXPECT_EQ(walk_directory(tmp / "rootlink", opt, nop), WalkStatus::RootNotDirectory);
}

}  // namespace
}  // namespace brenvo
