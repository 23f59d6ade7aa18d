#include "system/quarantine.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "support.h"

namespace brenvo {
namespace {

// The local times below are Shanghai's.

using namespace std::chrono;
using test::read_file;
using test::TempDir;
using test::write_file;

// 2024-05-01 09:30:00.250 in Shanghai (the tests set TZ=Asia/Shanghai).
const system_clock::time_point kMoment = sys_days{2024y / 5 / 1} + 1h + 30min + 250ms;

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        r.push_back(path_to_utf8(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
}

using test::text;

// The path a UTF-8 text names (a plain std::string would be read in the ANSI
// code page on Windows).
std::filesystem::path P(const std::string& utf8) {
    return path_from_utf8(std::string_view(utf8));
}

using test::make_folder_link;

class QuarantineTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_clock_for_testing(&clock);
        batch = tmp / "batch";
        std::filesystem::create_directories(batch);
    }
    void TearDown() override {
        set_clock_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
    }
    void install(const fs::FsFaults& f) { fs::set_fs_faults_for_testing(&f); }
    std::string manifest() const { return read_file(batch / "manifest.jsonl"); }

    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{kMoment};
    TempDir tmp;
    std::filesystem::path batch;
};

TEST(QuarantineNames, ItemNames) {
    struct Case {
        std::string path, expected;
    } cases[] = {
        {R"(C:\Users\user\AppData\Local\Temp\setup.log)",
         "C_Users_user_AppData_Local_Temp_setup.log-62cae128b160"},
        {R"(D:\下载\新建文件夹)", "D-c19c0252a938"},
    };
    for (const auto& c : cases) EXPECT_EQ(quarantine_item_name(P(c.path)), c.expected) << c.path;

    // Nothing usable left: "item" and the hash.
    std::string none = quarantine_item_name(P("\\\\下载\\"));
    EXPECT_EQ(none.substr(0, 5), "item-");
    EXPECT_EQ(none.size(), 17u);

    // Same sanitised text, different sources: the hash keeps them apart.
    std::string a = quarantine_item_name(P(R"(C:\a b)")), b = quarantine_item_name(P(R"(C:\a_b)"));
    EXPECT_EQ(a.substr(0, 6), "C_a_b-");
    EXPECT_EQ(b.substr(0, 6), "C_a_b-");
    EXPECT_NE(a, b);

    // Long paths keep 83 characters; the cut ends on "_." and the trim takes
    // underscores first, then dots, so the underscore before the dot stays.
    std::string long_path = "C:\\" + std::string(79, 'x') + "\\.__tail";
    std::string name = quarantine_item_name(P(long_path));
    EXPECT_EQ(name.substr(0, name.size() - 13), "C_" + std::string(79, 'x') + "_");
    EXPECT_LE(quarantine_item_name(P("C:\\" + std::string(500, 'y'))).size(), 96u);

    // Bytes that are not UTF-8 count as a replacement character.
    EXPECT_EQ(quarantine_item_name(P(std::string("a\xff") + "b")).substr(0, 4), "a_b-");
}

TEST(QuarantineNames, KindFoldersAndTimes) {
    test::ScopedTimeZone zone;
    EXPECT_EQ(quarantine_kind_folder("junk-clean"), "junk-clean");
    EXPECT_EQ(quarantine_kind_folder("a b/c"), "a-b-c");
    EXPECT_EQ(rfc3339_local(kMoment), "2024-05-01T09:30:00.250+08:00");
    EXPECT_EQ(rfc3339_local(kMoment - 250ms), "2024-05-01T09:30:00+08:00");
    EXPECT_EQ(rfc3339_local(kMoment + 7us), "2024-05-01T09:30:00.250007+08:00");
    EXPECT_EQ(rfc3339_local(kMoment + 7ns), "2024-05-01T09:30:00.250000007+08:00");
}

// The one completion text of every clean and deletion into the quarantine;
// their own tests compare what they say with it.
TEST(QuarantineSummary, CountsAndTheBatchFolder) {
    const std::filesystem::path batch =
        path_from_utf8(std::string_view("/d/安全/quarantine/junk-clean/20240501090000000"));
    EXPECT_EQ(
        quarantine_summary(2, 1, batch),
        "已隔离 2 个对象，失败 1 个；可在安全目录恢复：/d/安全/quarantine/junk-clean/20240501090000000");
    EXPECT_EQ(
        quarantine_summary(0, 0, batch),
        "已隔离 0 个对象，失败 0 个；可在安全目录恢复：/d/安全/quarantine/junk-clean/20240501090000000");
    EXPECT_EQ(quarantine_summary(18446744073709551615u, 10, {}),
              "已隔离 18446744073709551615 个对象，失败 10 个；可在安全目录恢复：");
}

TEST_F(QuarantineTest, BatchFolderIsStampedAndCreated) {
    auto r = quarantine_dir(tmp / "root", kQuarantineKindJunkClean);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.dir, tmp / "root" / "quarantine" / "junk-clean" / "20240501093000250");
    EXPECT_TRUE(std::filesystem::is_directory(r.dir));

    fs::FsFaults f;
    f.uncreatable = {text(tmp / "ro")};
    install(f);
    auto bad = quarantine_dir(tmp / "ro", kQuarantineKindJunkClean);
    EXPECT_EQ(bad.error, os_error_text(oserr::kAccessDenied));
}

TEST_F(QuarantineTest, ManifestLineByteForByte) {
    auto src = tmp / "src" / P("新 a\\b.log");
    write_file(src, "hello");
    auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
    EXPECT_EQ(r.destination, batch / quarantine_item_name(src));
    auto escape = [](std::string s) {
        std::string o;
        for (char c : s) o += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return o;
    };
    // The line before the move ends with "state"; once moved, the line as
    // it always read.
    const std::string line = "{\"created_at\":\"2024-05-01T09:30:00.250+08:00\",\"original_path\":\"" +
                             escape(text(src)) + "\",\"quarantine_path\":\"" + escape(text(r.destination)) +
                             "\",\"kind\":\"junk-clean\",\"bytes\":5";
    EXPECT_EQ(manifest(), line + ",\"state\":\"pending\"}\n" + line + "}\n");
    EXPECT_FALSE(std::filesystem::exists(src));
    EXPECT_EQ(read_file(r.destination), "hello");
}

// Decodes the "%XX" escapes of original_path_bytes.
std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

TEST_F(QuarantineTest, NamesThatAreNotUtf8KeepTheirExactPathInTheManifest) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows name is UTF-16: no bytes that are not UTF-8 can name a file";
#endif
    const std::string dir = text(tmp / "src") + "/";
    const std::string names[] = {"bad\xff.tmp", "bad\xfe.tmp", "50%\xe4\xb8.tmp", "good 新.tmp"};
    for (const auto& n : names) write_file(dir + n, "x");
    for (const auto& n : names)
        ASSERT_EQ(quarantine_move_file(dir + n, batch, kQuarantineKindJunkClean).status,
                  QuarantineMoveStatus::Moved);

    std::vector<nlohmann::ordered_json> lines;
    for (const std::string& line : test::moved_manifest_lines(manifest()))
        lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    // The text forms of the first two read the same; the last key tells them apart.
    EXPECT_EQ(lines[0]["original_path"], lines[1]["original_path"]);
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::string> keys;
        for (auto it = lines[i].begin(); it != lines[i].end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "original_path", "quarantine_path", "kind",
                                                  "bytes", "original_path_bytes"}));
        EXPECT_EQ(unescaped(lines[i]["original_path_bytes"]), dir + names[i]);
    }
    EXPECT_EQ(lines[2]["original_path_bytes"], dir + "50%25%E4%B8.tmp");
    // A name that is text as it stands gets no extra key.
    EXPECT_EQ(lines[3].size(), 5u);
    EXPECT_EQ(lines[3]["original_path"], dir + names[3]);
}

#ifdef _WIN32
// What a Windows name can hold that is no text: half of a UTF-16 pair alone.
// The text form shows a replacement character; the exact path follows as
// the bytes UTF-8 would give the half, each escaped.
TEST(QuarantineManifest, AnUnpairedUtf16HalfKeepsTheExactPath) {
    QuarantineManifestEntry e;
    e.original_path = std::filesystem::path(std::wstring(L"C:\\t\\bad") + wchar_t(0xD800) + L"%.tmp");
    e.quarantine_path = std::filesystem::path(L"C:\\q\\x");
    const auto j = nlohmann::ordered_json::parse(quarantine_manifest_line(e));
    EXPECT_EQ(j["original_path"], "C:\\t\\bad\xEF\xBF\xBD%.tmp");
    EXPECT_EQ(j["original_path_bytes"], "C:\\t\\bad%ED%A0%80%25.tmp");
    e.original_path = std::filesystem::path(L"C:\\t\\\x65b0.tmp");  // 新: text as it stands
    EXPECT_FALSE(nlohmann::ordered_json::parse(quarantine_manifest_line(e)).contains("original_path_bytes"));
}
#endif

// An item's line goes to the disk before the item moves; where it cannot be
// written (a full disk, from the first byte or in the middle of the line; a
// manifest another program holds) the item stays where it is and fails, be
// it a file renamed or copied, a link, or a folder.
TEST_F(QuarantineTest, AnItemWhoseLineCannotBeWrittenStaysWhereItIsAndFails) {
    const std::string full = "隔离清单写入失败：" + os_error_text(oserr::kDiskFull);
    const struct {
        const char* what;
        fs::FsFaults faults;
        std::string error;
    } refusals[] = {
        {"a full disk", {.appends_fail_after_bytes = 0}, full},
        {"a disk full in the line", {.appends_fail_after_bytes = 40}, full},
        {"a held manifest",
         {.locked = {text(batch / "manifest.jsonl")}},
         "隔离清单写入失败：" + os_error_text(oserr::kSharingViolation)},
    };
    const std::filesystem::path src = tmp / "src";
    write_file(src / "file.log", "data");
    write_file(src / "folder" / "inside.log", "inside");
    std::error_code ec;
    std::filesystem::create_symlink(src / "file.log", src / "link", ec);
    const bool linked = !ec && std::filesystem::is_symlink(src / "link");
    for (const auto& refusal : refusals) {
        for (const char* item : {"file.log", "folder", "link"}) {
            if (std::string(item) == "link" && !linked) continue;
            for (const bool across : {false, true}) {
                SCOPED_TRACE(std::string(refusal.what) + ", " + item + (across ? ", across volumes" : ""));
                fs::FsFaults f = refusal.faults;
                f.exdev_renames = across ? 1 : 0;
                install(f);
                const QuarantinePathResult r =
                    quarantine_move_path(src / item, batch, kQuarantineKindJunkClean);
                fs::set_fs_faults_for_testing(nullptr);
                EXPECT_EQ(r.error, refusal.error);
                EXPECT_EQ(r.moved, 0u);
                EXPECT_EQ(read_file(src / "file.log"), "data");
                EXPECT_EQ(read_file(src / "folder" / "inside.log"), "inside");
                if (linked) {
                    EXPECT_TRUE(std::filesystem::is_symlink(src / "link"));
                }
                const std::vector<std::string> left = names_in(batch);
                EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"manifest.jsonl"});
                std::filesystem::remove(batch / "manifest.jsonl", ec);
            }
        }
    }

    // A line cut short stays a line of its own: the lines that follow it,
    // once the disk has room again, read whole.
    install({.appends_fail_after_bytes = 40});
    EXPECT_EQ(quarantine_move_file(src / "file.log", batch, kQuarantineKindJunkClean).error, full);
    fs::set_fs_faults_for_testing(nullptr);
    const QuarantineMoveResult moved =
        quarantine_move_file(src / "file.log", batch, kQuarantineKindJunkClean);
    ASSERT_EQ(moved.status, QuarantineMoveStatus::Moved) << moved.error;
    const std::string m = manifest();
    ASSERT_GT(m.size(), 41u);
    EXPECT_EQ(m[40], '\n');
    const std::vector<std::string> whole = test::moved_manifest_lines(m.substr(41));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NE(whole[0].find("\"quarantine_path\":" + nlohmann::json(text(moved.destination)).dump()),
              std::string::npos);
}

// Between the check and the copy's open another program puts a FIFO in the
// file's place (or in that of the file a link leads to). The copy must refuse it at once: an open that waited
// for a writer would hold the clean forever. The watchdog only turns such a hang into a failure (and frees
// the stuck open so the test can end).
TEST_F(QuarantineTest, AFifoSwappedInBeforeTheCopyIsRefusedWithoutBlocking) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs in a Windows folder";
#else
    // The file moved itself, and the file a moved link leads to (whose link stays).
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "a link's file" : "the file");
        const TempDir dir;
        const auto file = dir / "target" / "f.bin", src = through_link ? dir / "src" / "link" : file;
        write_file(file, "data");
        if (through_link) {
            std::filesystem::create_directories(src.parent_path());
            std::filesystem::create_symlink(file, src);
        }
        install({.exdev_renames = 1});
        fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
            if (at != fs::FsStep::BeforeCopyOpen || path != src.string()) return;
            std::filesystem::remove(file);
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        });
        auto move = std::async(std::launch::async,
                               [&] { return quarantine_move_file(src, batch, kQuarantineKindJunkClean); });
        if (move.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << "the copy blocked on the FIFO";
        }
        QuarantineMoveResult r = move.get();
        fs::set_fs_step_hook_for_testing(nullptr);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
        EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                               os_error_text(oserr::kAccessDenied));
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(std::filesystem::is_symlink(src), through_link);
        // No copy and no temporary; the item's line says it did not move.
        EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
        EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
    }
#endif
}

TEST_F(QuarantineTest, TakenNameGetsTheNextNumberAndTheEarlierFileStays) {
    auto src = tmp / "src" / "f.txt";
    write_file(src, "first");
    auto r1 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    write_file(src, "second");
    auto r2 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    write_file(src, "third");
    EXPECT_EQ(text(unique_quarantine_path(batch, src).filename()), quarantine_item_name(src) + "-2");
    // A file that appeared under the name after the check is not replaced either.
    write_file(batch / P(quarantine_item_name(src) + "-2"), "intruder");
    auto r3 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);

    ASSERT_EQ(r2.status, QuarantineMoveStatus::Moved);
    EXPECT_EQ(text(r2.destination.filename()), quarantine_item_name(src) + "-1");
    EXPECT_EQ(text(r3.destination.filename()), quarantine_item_name(src) + "-3");
    EXPECT_EQ(read_file(r1.destination), "first");
    EXPECT_EQ(read_file(r2.destination), "second");
    EXPECT_EQ(read_file(batch / P(quarantine_item_name(src) + "-2")), "intruder");
    EXPECT_EQ(read_file(r3.destination), "third");
}

// Across volumes the file is copied: through a temporary file without a
// name, or where the file system has none, a named one; either way the copy
// is complete under its destination and nothing else is left, and a copy
// that fails leaves no partial file.
TEST_F(QuarantineTest, CrossVolumeMoveCopiesAndWritesTheManifest) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "temporary without a name");
        const TempDir dir;
        const auto src = dir / "src" / "f.bin", into = dir / "batch";
        write_file(src, std::string(300000, 'z'));
        install({.exdev_renames = 1, .no_unnamed_temporaries = named});
        auto r = quarantine_move_file(src, into, kQuarantineKindUserFileDelete);
        ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
        EXPECT_FALSE(std::filesystem::exists(src));
        EXPECT_EQ(read_file(r.destination), std::string(300000, 'z'));
        const std::vector<std::string> moved = test::moved_manifest_lines(read_file(into / "manifest.jsonl"));
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_NE(moved[0].find("\"kind\":\"user-file-delete\",\"bytes\":300000}"), std::string::npos);
        std::vector<std::string> expected{"manifest.jsonl", text(r.destination.filename())};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(into), expected);

        write_file(src, std::string(100000, 'q'));
        install({.exdev_renames = 1, .copy_fails_after_bytes = 4096, .no_unnamed_temporaries = named});
        r = quarantine_move_file(src, into, kQuarantineKindJunkClean);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
        EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                               os_error_text(oserr::kDiskFull));
        EXPECT_EQ(names_in(into), expected);
        EXPECT_EQ(test::moved_manifest_lines(read_file(into / "manifest.jsonl")).size(), 1u);
        EXPECT_EQ(read_file(src), std::string(100000, 'q'));
    }
}

TEST_F(QuarantineTest, FailedCopyLeavesNoPartialFileAndTheSourceIntact) {
    auto src = tmp / "src" / "f.bin";
    write_file(src, std::string(100000, 'q'));
    install({.exdev_renames = 1, .copy_fails_after_bytes = 4096});
    auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
    EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                           os_error_text(oserr::kDiskFull));
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
    EXPECT_EQ(read_file(src), std::string(100000, 'q'));
}

// A file that can be read but not removed (another program holds it) is
// copied by the fallback; the copy goes again, so clean after clean leaves
// nothing behind, and the item counts as failed each time.
TEST_F(QuarantineTest, LockedFileFailsAndLeavesNoCopyHoweverOftenItIsCleaned) {
    auto src = tmp / "src" / "in-use.db";
    write_file(src, std::string(100000, 'b'));
    install({.locked = {text(src)}});
    for (int clean = 0; clean < 5; ++clean) {
        auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed) << clean;
        EXPECT_EQ(r.error, os_error_text(oserr::kSharingViolation));
        EXPECT_EQ(quarantine_move_path(src, batch, kQuarantineKindJunkClean).error,
                  os_error_text(oserr::kSharingViolation));
    }
    EXPECT_EQ(read_file(src), std::string(100000, 'b'));
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"}) << "no copy";
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
}

TEST_F(QuarantineTest, VanishedSourcesAndNonFiles) {
    auto gone = quarantine_move_file(tmp / "gone", batch, kQuarantineKindJunkClean);
    EXPECT_EQ(gone.status, QuarantineMoveStatus::Skipped);
    EXPECT_EQ(quarantine_move_path(tmp / "gone", batch, kQuarantineKindJunkClean).moved, 0u);

    std::filesystem::create_directories(tmp / "dir");
    auto dir = quarantine_move_file(tmp / "dir", batch, kQuarantineKindJunkClean);
    EXPECT_EQ(dir.status, QuarantineMoveStatus::Failed);
    EXPECT_EQ(dir.error, "不是文件：" + text(tmp / "dir"));

#ifndef _WIN32  // no FIFOs in a Windows folder
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(quarantine_move_file(tmp / "fifo", batch, kQuarantineKindJunkClean).error,
              "不是文件：" + text(tmp / "fifo"));
#endif
    EXPECT_TRUE(names_in(batch).empty());
}

// A link is moved itself when it leads to a regular file (renamed, or where
// that fails its file's bytes copied and only the link removed); a link to
// anything else, or to nothing, is no file. What a link leads to is never
// moved, changed or removed.
TEST_F(QuarantineTest, ALinkToAFileMovesItselfAnyOtherLinkIsNoFile) {
    const auto src = tmp / "src", target = tmp / "target";
    write_file(target / "file.bin", "target bytes");
    std::filesystem::create_directories(src);
    std::error_code ec;
    std::filesystem::create_symlink(target / "file.bin", src / "probe", ec);
    if (ec || !std::filesystem::is_symlink(src / "probe"))
        GTEST_SKIP() << "this system makes no links to files here";
    std::filesystem::remove(src / "probe");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((target / "fifo").c_str(), 0600), 0);
#endif
    struct Case {
        const char* name;
        std::filesystem::path leads_to;
        bool folder;
        bool moves;
    } cases[] = {
        {"to-file", target / "file.bin", false, true},
        {"to-folder", target, true, false},
        {"dangling", target / "gone", false, false},
#ifndef _WIN32
        {"to-fifo", target / "fifo", false, false},
#endif
    };
    for (const bool copy : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (copy ? " copied" : " renamed"));
            const auto link = src / k.name;
            if (k.folder)
                std::filesystem::create_directory_symlink(k.leads_to, link);
            else
                std::filesystem::create_symlink(k.leads_to, link);
            if (copy) install({.exdev_renames = 1});
            // A FIFO that can block an open must not hold the move up.
            auto move = std::async(std::launch::async, [&] {
                return quarantine_move_file(link, batch, kQuarantineKindJunkClean);
            });
            ASSERT_EQ(move.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked";
            const QuarantineMoveResult r = move.get();
            fs::set_fs_faults_for_testing(nullptr);
            EXPECT_EQ(read_file(target / "file.bin"), "target bytes");
            if (!k.moves) {
                EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
                EXPECT_EQ(r.error, "不是文件：" + text(link));
                EXPECT_TRUE(std::filesystem::is_symlink(link));
                std::filesystem::remove(link);
                continue;
            }
            ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
            EXPECT_TRUE(r.link);
            EXPECT_EQ(r.bytes, 12u);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
            EXPECT_EQ(std::filesystem::is_symlink(r.destination), !copy);
            EXPECT_EQ(read_file(r.destination), "target bytes");
        }
    }
    // Only the two moves have lines of moved items, with the file's size.
    const std::vector<std::string> moved = test::moved_manifest_lines(manifest());
    ASSERT_EQ(moved.size(), 2u);
    for (const std::string& m : moved) {
        EXPECT_NE(m.find("\"original_path\":\"" + text(src / "to-file") + "\""), std::string::npos);
        EXPECT_NE(m.find("\"bytes\":12}"), std::string::npos);
    }
}

#ifndef _WIN32
// The lines of a manifest, each parsed (none when there is no manifest).
std::vector<nlohmann::json> manifest_entries(const std::filesystem::path& batch) {
    std::vector<nlohmann::json> out;
    if (!std::filesystem::exists(batch / "manifest.jsonl")) return out;
    const std::string m = read_file(batch / "manifest.jsonl");
    for (std::size_t at = 0, nl; (nl = m.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(nlohmann::json::parse(m.substr(at, nl - at)));
    return out;
}

// One run's moves in a child process that kills itself at a step of them:
// the files a.log, big.bin (several blocks) and a link to a file outside
// are queued together, then the folder dir moves whole. `kill_at` counts the
// steps from 1; the step and its path reach `report` before the kill.
void run_moves_and_die(const std::filesystem::path& src, const std::filesystem::path& batch, int kill_at,
                       int report) {
    int seen = 0;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        if (++seen != kill_at) return;
        const std::string what = std::to_string(static_cast<int>(at)) + "|" + std::string(path);
        (void)!::write(report, what.data(), what.size());
        ::raise(SIGKILL);
    });
    {
        QuarantineRun run(batch, kQuarantineKindJunkClean);
        for (const char* name : {"a.log", "big.bin", "link"}) run.add_file(src / name, {});
        run.finish();
    }
    (void)quarantine_move_path(src / "dir", batch, kQuarantineKindUninstallResidual);
}

// Killed at every step of a move, renamed or copied across volumes (the
// fault, and where this machine has one without mounting anything, a file
// system of another kind), a run leaves every item at its source or in the
// batch folder, never nowhere, and in both only when it was killed between
// a copy's placing and the removal of its source. Every item in the batch
// folder is complete and has its line, and nothing else is there: no
// temporary of a copy.
TEST_F(QuarantineTest, AKillAtAnyStepLeavesEachItemInOnePlaceWithItsLine) {
    // A second file system, if this machine has one: tmpfs in /dev/shm,
    // removed again however the test ends.
    std::filesystem::path other;
    {
        const std::filesystem::path shm = "/dev/shm";
        struct stat a {
        }, b{};
        if (::stat(shm.c_str(), &a) == 0 && ::stat(tmp.path().c_str(), &b) == 0 && a.st_dev != b.st_dev &&
            ::access(shm.c_str(), W_OK) == 0)
            other = shm / ("brenvo-kill-" + std::to_string(::getpid()));
    }
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> remove_other(
        &other, [](const std::filesystem::path* p) {
            std::error_code ec;
            if (!p->empty()) std::filesystem::remove_all(*p, ec);
        });
    struct Mode {
        const char* what;
        fs::FsFaults faults;
        bool real_device = false;
    };
    std::vector<Mode> modes = {{"renamed", {}}, {"copied", {.exdev_renames = 1000}}};
    if (!other.empty()) modes.push_back({"another file system", {}, true});
    const std::string big(200000, 'b');
    for (const Mode& mode : modes) {
        bool finished = false;
        for (int kill_at = 1; kill_at < 100 && !finished; ++kill_at) {
            SCOPED_TRACE(std::string(mode.what) + ", killed at step " + std::to_string(kill_at));
            const auto round = tmp / (std::string(mode.what) + std::to_string(kill_at));
            const auto src = mode.real_device ? other / std::to_string(kill_at) : round / "src";
            const auto batch_dir = round / "batch";
            std::filesystem::create_directories(batch_dir);
            write_file(src / "a.log", "a");
            write_file(src / "big.bin", big);
            write_file(round / "target.txt", "target");
            std::filesystem::create_symlink(round / "target.txt", src / "link");
            write_file(src / "dir" / "inside.txt", "inside");
            const struct {
                const char* name;
                std::string content;  // a file's, or for the folder that of the file inside
            } items[] = {{"a.log", "a"}, {"big.bin", big}, {"link", "target"}, {"dir", "inside"}};

            int pipe_fds[2];
            ASSERT_EQ(::pipe(pipe_fds), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(pipe_fds[0]);
                fs::set_fs_faults_for_testing(&mode.faults);
                run_moves_and_die(src, batch_dir, kill_at, pipe_fds[1]);
                _exit(0);
            }
            ::close(pipe_fds[1]);
            std::string killed_at;
            char buf[4096];
            for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) killed_at.append(buf, n);
            ::close(pipe_fds[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;
            SCOPED_TRACE("at " + killed_at);
            const bool placed =
                killed_at.rfind(std::to_string(static_cast<int>(fs::FsStep::Placed)) + "|", 0) == 0;
            const std::string placed_at = placed ? killed_at.substr(killed_at.find('|') + 1) : "";

            const std::vector<nlohmann::json> lines = manifest_entries(batch_dir);
            std::set<std::string> named;  // entries of the batch folder that a line names
            for (const auto& line : lines)
                named.insert(path_from_utf8(line["quarantine_path"].get<std::string>()).filename().string());
            for (const auto& entry : std::filesystem::directory_iterator(batch_dir)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "manifest.jsonl" || named.count(name))
                    << "left in the batch folder: " << name;
            }
            for (const auto& item : items) {
                SCOPED_TRACE(item.name);
                const auto source = src / item.name;
                const bool at_source = std::filesystem::exists(std::filesystem::symlink_status(source));
                std::vector<std::filesystem::path> in_batch;
                bool settled = false;
                for (const auto& line : lines) {
                    if (line["original_path"] != text(source)) continue;
                    const auto dest = path_from_utf8(line["quarantine_path"].get<std::string>());
                    if (!line.contains("state")) settled = true;
                    if (std::filesystem::exists(std::filesystem::symlink_status(dest)) &&
                        std::find(in_batch.begin(), in_batch.end(), dest) == in_batch.end())
                        in_batch.push_back(dest);
                }
                const std::string name = quarantine_item_name(source);
                for (const auto& entry : std::filesystem::directory_iterator(batch_dir)) {
                    if (entry.path().filename().string().rfind(name, 0) != 0) continue;
                    EXPECT_NE(std::find(in_batch.begin(), in_batch.end(), entry.path()), in_batch.end())
                        << "in the batch folder without its line: " << entry.path();
                }
                ASSERT_LE(in_batch.size(), 1u);
                const bool across = mode.real_device || mode.faults.exdev_renames > 0;
                const bool both_allowed =
                    across && placed && !in_batch.empty() && text(in_batch[0]) == placed_at;
                EXPECT_TRUE(at_source || !in_batch.empty()) << "gone from both places";
                if (!both_allowed) {
                    EXPECT_FALSE(at_source && !in_batch.empty()) << "in both places";
                }
                if (settled) {
                    EXPECT_FALSE(at_source);
                    EXPECT_EQ(in_batch.size(), 1u);
                }
                if (in_batch.empty()) continue;
                const auto& dest = in_batch[0];
                const bool folder = std::string(item.name) == "dir";
                EXPECT_EQ(read_file(folder ? dest / "inside.txt" : dest), item.content) << "incomplete";
            }
            if (finished) {
                // The run that was not killed moved all but the folder across volumes.
                for (const auto& item : items) {
                    const bool stays = std::string(item.name) == "dir" &&
                                       (mode.real_device || mode.faults.exdev_renames > 0);
                    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(src / item.name)),
                              stays)
                        << item.name;
                }
                EXPECT_EQ(test::moved_manifest_lines(read_file(batch_dir / "manifest.jsonl")).size(),
                          3u + (mode.real_device || mode.faults.exdev_renames > 0 ? 0u : 1u));
            }
        }
        EXPECT_TRUE(finished) << mode.what << ": the run never ended";
    }
}
#endif

TEST_F(QuarantineTest, FolderMovesWholeWithOneManifestLine) {
    auto dir = tmp / "residue";
    write_file(dir / "a", "1");
    write_file(dir / "sub" / "b", "22");
    write_file(dir / "sub" / "c", "333");
    // A link inside is moved with its folder, not counted or followed
    // (where the system makes one: Wine makes none).
    const bool linked = make_folder_link(tmp.path(), dir / "link");
#ifndef _WIN32
    ASSERT_TRUE(linked);
#endif
    auto r = quarantine_move_path(dir, batch, kQuarantineKindUninstallResidual);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.moved, 3u);
    EXPECT_FALSE(std::filesystem::exists(dir));
    auto dest = batch / quarantine_item_name(dir);
    EXPECT_EQ(read_file(dest / "sub" / "c"), "333");
    if (linked) {
        EXPECT_EQ(fs::file_info(dest / "link", false).info.kind, fs::FileKind::Symlink);
    }
    const std::vector<std::string> moved = test::moved_manifest_lines(manifest());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].find("\"kind\":\"uninstall-residual\",\"bytes\":0}"), std::string::npos);

    std::filesystem::create_directories(tmp / "empty");
    EXPECT_EQ(quarantine_move_path(tmp / "empty", batch, kQuarantineKindUninstallResidual).moved, 1u);
}

TEST_F(QuarantineTest, FolderIsKeptWhenItCannotBeRenamed) {
    auto dir = tmp / "residue";
    write_file(dir / "a", "1");
    install({.exdev_renames = 1});
    auto r = quarantine_move_path(dir, batch, kQuarantineKindUninstallResidual);
    EXPECT_EQ(r.error,
              "隔离目录失败：" + os_error_text(oserr::kNotSameDevice) + "；为避免误删，已保留原目录");
    EXPECT_EQ(read_file(dir / "a"), "1");
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
}

}  // namespace
}  // namespace brenvo
