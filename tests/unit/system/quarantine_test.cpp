#include "system/quarantine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "unit/system/quarantine_fixture.h"

namespace brenvo {
namespace {

using namespace std::chrono;
using test::kMoment;
using test::names_in;
using test::P;
using test::QuarantineTest;
using test::read_file;
using test::text;
using test::write_file;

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

}  // namespace
}  // namespace brenvo
