#include "system/quarantine.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>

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
    EXPECT_EQ(manifest(), "{\"created_at\":\"2024-05-01T09:30:00.250+08:00\",\"original_path\":\"" +
                              escape(text(src)) + "\",\"quarantine_path\":\"" + escape(text(r.destination)) +
                              "\",\"kind\":\"junk-clean\",\"bytes\":5}\n");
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
    std::string m = manifest();
    for (std::size_t at = 0, nl; (nl = m.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(nlohmann::ordered_json::parse(m.substr(at, nl - at)));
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

TEST_F(QuarantineTest, AFailedManifestAppendDoesNotFailTheMove) {
    auto src = tmp / "src" / "f.txt";
    write_file(src, "data");
    install({.locked = {text(batch / "manifest.jsonl")}});
    ASSERT_TRUE(append_quarantine_manifest(batch, {}));  // the append itself fails
    auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    EXPECT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
    EXPECT_EQ(r.bytes, 4u);
    EXPECT_FALSE(std::filesystem::exists(src));
    EXPECT_EQ(read_file(r.destination), "data");
    EXPECT_EQ(names_in(batch), std::vector<std::string>{text(r.destination.filename())});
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
        EXPECT_TRUE(names_in(batch).empty());  // no copy, no temporary, no manifest line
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

TEST_F(QuarantineTest, CrossVolumeMoveCopiesAndWritesTheManifest) {
    auto src = tmp / "src" / "f.bin";
    write_file(src, std::string(300000, 'z'));
    install({.exdev_renames = 1});
    auto r = quarantine_move_file(src, batch, kQuarantineKindUserFileDelete);
    ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
    EXPECT_FALSE(std::filesystem::exists(src));
    EXPECT_EQ(read_file(r.destination), std::string(300000, 'z'));
    EXPECT_NE(manifest().find("\"kind\":\"user-file-delete\",\"bytes\":300000}\n"), std::string::npos);
    std::vector<std::string> expected{"manifest.jsonl", text(r.destination.filename())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(batch), expected);
}

TEST_F(QuarantineTest, FailedCopyLeavesNoPartialFileAndTheSourceIntact) {
    auto src = tmp / "src" / "f.bin";
    write_file(src, std::string(100000, 'q'));
    install({.exdev_renames = 1, .copy_fails_after_bytes = 4096});
    auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
    EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                           os_error_text(oserr::kDiskFull));
    EXPECT_TRUE(names_in(batch).empty());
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
    EXPECT_TRUE(names_in(batch).empty()) << "no copy and no manifest line";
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
    // Only the two moves wrote manifest lines, with the file's size.
    const std::string m = manifest();
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 2);
    EXPECT_NE(m.find("\"original_path\":\"" + text(src / "to-file") + "\""), std::string::npos);
    EXPECT_NE(m.find("\"bytes\":12}"), std::string::npos);
}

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
    std::string m = manifest();
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 1);
    EXPECT_NE(m.find("\"kind\":\"uninstall-residual\",\"bytes\":0}\n"), std::string::npos);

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
    EXPECT_FALSE(std::filesystem::exists(batch / "manifest.jsonl"));
}

}  // namespace
}  // namespace brenvo
