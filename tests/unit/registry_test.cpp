#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/unicode.h"
#include "platform/clock.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "support.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest()
        : file_(dir_ / "reg" / "registry.json"), store_(file_, [this] { return elevated_.load(); }) {}

    RegistryKey create(RegistryRoot root, std::string_view path) {
        auto r = create_registry_key(store_, root, path);
        EXPECT_EQ(r.error, 0) << path;
        return r.value;
    }
    std::vector<std::string> subkeys(RegistryRoot root, std::string_view path) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0;; ++i) {
            auto r = store_.enum_subkey(root, path, i);
            if (r.error == regerr::kNoMoreItems) break;
            EXPECT_EQ(r.error, 0);
            if (!r.ok()) break;
            out.push_back(r.value);
        }
        return out;
    }

    TempDir dir_;
    std::filesystem::path file_;
    std::atomic<bool> elevated_{false};
    RegistryStore store_;
};

TEST_F(RegistryTest, ViewsAreSeparateTrees) {
    elevated_ = true;
    create(RegistryRoot::Hkcu, "Software\\Vendor").set_string("Where", "user");
    create(RegistryRoot::Hklm64, "Software\\Vendor").set_string("Where", "64");
    create(RegistryRoot::Hklm32, "Software\\Other");

    auto read = [&](RegistryRoot root) {
        auto v = store_.query_value(root, "Software\\Vendor", "Where");
        return v.ok() ? utf16le_bytes_to_utf8(v.value.data.data(), v.value.data.size() - 2)
                      : std::string("-");
    };
    EXPECT_EQ(read(RegistryRoot::Hkcu), "user");
    EXPECT_EQ(read(RegistryRoot::Hklm64), "64");
    EXPECT_EQ(read(RegistryRoot::Hklm32), "-");
    EXPECT_EQ(store_.check_key(RegistryRoot::Hklm32, "Software\\Vendor", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(subkeys(RegistryRoot::Hklm32, "Software"), std::vector<std::string>{"Other"});
}

TEST_F(RegistryTest, NamesIgnoreCaseKeepSpellingAndSplitOnBackslashOnly) {
    RegistryKey k = create(RegistryRoot::Hkcu, "Software\\MyApp\\Ärger\\ПРОГРАММА");
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "SOFTWARE\\myapp\\äRGER\\программа", RegistryAccess::Read),
              0);
    // Creating with another spelling opens the existing key.
    bool created = true;
    EXPECT_EQ(store_.create_key(RegistryRoot::Hkcu, "software\\MYAPP", &created), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(subkeys(RegistryRoot::Hkcu, "Software"), std::vector<std::string>{"MyApp"});

    // A forward slash is part of a name, never a separator.
    create(RegistryRoot::Hkcu, "Software\\a/b");
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\a", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\a/b\\", RegistryAccess::Read), 0);
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\\\MyApp", RegistryAccess::Read),
              oserr::kInvalidParameter);

    // Value names: one value whatever the case; its first spelling stays.
    ASSERT_EQ(k.set_string("DisplayName", "one"), 0);
    ASSERT_EQ(k.set_dword("DISPLAYNAME", 7), 0);
    auto info = k.info();
    EXPECT_EQ(info.value.value_count, 1u);
    auto v = k.enum_value(0);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value.name, "DisplayName");
    EXPECT_EQ(v.value.type, regtype::kDword);
    EXPECT_EQ(v.value.data, reg_dword_data(7));
    EXPECT_TRUE(k.query_value("displayname").ok());
}

TEST_F(RegistryTest, SubkeysEnumerateInCaseInsensitiveOrderValuesInCreationOrder) {
    for (const char* name : {"b", "_x", "C", "A", "ä", "Z"})
        create(RegistryRoot::Hkcu, std::string("K\\") + name);
    // Windows orders by the upper-case form: "_" (0x5F) sorts after the letters.
    EXPECT_EQ(subkeys(RegistryRoot::Hkcu, "K"), (std::vector<std::string>{"A", "b", "C", "Z", "_x", "ä"}));

    RegistryKey k = create(RegistryRoot::Hkcu, "V");
    for (const char* name : {"zeta", "", "alpha"}) ASSERT_EQ(k.set_string(name, name), 0);
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
        auto r = k.enum_value(i);
        if (!r.ok()) {
            EXPECT_EQ(r.error, regerr::kNoMoreItems);
            break;
        }
        names.push_back(r.value.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "", "alpha"}));
}

TEST_F(RegistryTest, LastWriteFollowsEveryWriteToTheKey) {
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    FixedClock clock(t0);
    set_clock_for_testing(&clock);
    RegistryKey parent = create(RegistryRoot::Hkcu, "P");
    clock.advance(10s);
    RegistryKey child = create(RegistryRoot::Hkcu, "P\\C");
    auto at = [&](const RegistryKey& k) { return k.info().value.last_write; };
    EXPECT_EQ(at(parent), filetime_from_time_point(t0 + 10s));  // a new subkey counts as a write
    EXPECT_EQ(at(child), filetime_from_time_point(t0 + 10s));

    clock.advance(5s);
    ASSERT_EQ(child.set_string("v", "x"), 0);
    EXPECT_EQ(at(child), filetime_from_time_point(t0 + 15s));
    EXPECT_EQ(at(parent), filetime_from_time_point(t0 + 10s));  // a grandchild's value is not the parent's

    clock.advance(5s);
    ASSERT_EQ(child.delete_value("v"), 0);
    EXPECT_EQ(at(child), filetime_from_time_point(t0 + 20s));
    clock.advance(5s);
    ASSERT_EQ(store_.delete_key(RegistryRoot::Hkcu, "P\\C"), 0);
    EXPECT_EQ(at(parent), filetime_from_time_point(t0 + 25s));
    set_clock_for_testing(nullptr);

    EXPECT_EQ(time_point_from_filetime(filetime_from_time_point(t0)), t0);
    EXPECT_EQ(filetime_from_time_point(std::chrono::system_clock::time_point{}), 116444736000000000ULL);
}

TEST_F(RegistryTest, MachineViewsRefuseChangesUnlessElevated) {
    elevated_ = true;
    create(RegistryRoot::Hklm64, "Software\\Run").set_string("App", "a.exe");
    create(RegistryRoot::Hklm32, "Software\\Run");
    elevated_ = false;

    for (RegistryRoot root : {RegistryRoot::Hklm64, RegistryRoot::Hklm32}) {
        SCOPED_TRACE(std::string(registry_root_label(root)));
        bool created = false;
        EXPECT_EQ(store_.create_key(root, "Software\\New", &created), oserr::kAccessDenied);
        EXPECT_EQ(store_.create_key(root, "Software\\Run", &created), oserr::kAccessDenied);
        EXPECT_EQ(store_.set_value(root, "Software\\Run", "X", regtype::kSz, reg_sz_data("x")),
                  oserr::kAccessDenied);
        EXPECT_EQ(store_.delete_tree(root, "Software\\Run"), oserr::kAccessDenied);
        EXPECT_EQ(store_.delete_key(root, "Software\\Run"), oserr::kAccessDenied);
        EXPECT_EQ(open_registry_key(store_, root, "Software\\Run", RegistryAccess::Write).error,
                  oserr::kAccessDenied);
        // Reading stays allowed; a missing key is still "not found" rather than denied.
        EXPECT_EQ(open_registry_key(store_, root, "Software\\Run").error, 0);
        EXPECT_EQ(open_registry_key(store_, root, "Software\\Gone", RegistryAccess::Write).error,
                  oserr::kFileNotFound);
    }
    EXPECT_EQ(store_.delete_value(RegistryRoot::Hklm64, "Software\\Run", "App"), oserr::kAccessDenied);
    EXPECT_TRUE(store_.query_value(RegistryRoot::Hklm64, "Software\\Run", "App").ok());
    // The user's own view needs no elevation.
    EXPECT_EQ(create_registry_key(store_, RegistryRoot::Hkcu, "Software\\Run").error, 0);
}

TEST_F(RegistryTest, MissingThingsAndHandleRights) {
    RegistryKey k = create(RegistryRoot::Hkcu, "Software\\App");
    EXPECT_EQ(open_registry_key(store_, RegistryRoot::Hkcu, "Software\\Nope").error, oserr::kFileNotFound);
    EXPECT_EQ(k.query_value("nope").error, oserr::kFileNotFound);
    EXPECT_EQ(k.delete_value("nope"), oserr::kFileNotFound);
    EXPECT_EQ(store_.delete_tree(RegistryRoot::Hkcu, "Software\\Nope"), oserr::kFileNotFound);
    EXPECT_EQ(k.enum_subkey(0).error, regerr::kNoMoreItems);
    EXPECT_EQ(store_.set_value(RegistryRoot::Hkcu, "Software\\Nope", "v", regtype::kSz, {}),
              oserr::kFileNotFound);

    auto ro = open_registry_key(store_, RegistryRoot::Hkcu, "Software\\App");
    ASSERT_TRUE(ro.ok());
    EXPECT_EQ(ro.value.set_string("v", "x"), oserr::kAccessDenied);
    EXPECT_EQ(ro.value.create_subkey("Sub").error, oserr::kAccessDenied);
    EXPECT_EQ(ro.value.delete_tree("Sub"), oserr::kAccessDenied);
    EXPECT_EQ(RegistryKey().query_value("v").error, oserr::kInvalidHandle);

    // A key deleted behind an open handle reads as missing.
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, "Software\\App"), 0);
    EXPECT_EQ(ro.value.query_value("v").error, oserr::kFileNotFound);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysDeleteTreeTakesEverything) {
    RegistryKey u = create(RegistryRoot::Hkcu, "Software\\Uninstall");
    create(RegistryRoot::Hkcu, "Software\\Uninstall\\{A1}\\Deep\\Deeper");
    create(RegistryRoot::Hkcu, "Software\\Uninstall\\Keep");
    EXPECT_EQ(store_.delete_key(RegistryRoot::Hkcu, "Software\\Uninstall\\{A1}"), oserr::kAccessDenied);
    EXPECT_EQ(u.delete_tree("{a1}"), 0);
    EXPECT_EQ(subkeys(RegistryRoot::Hkcu, "Software\\Uninstall"), std::vector<std::string>{"Keep"});
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\Uninstall\\{A1}\\Deep", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(store_.delete_key(RegistryRoot::Hkcu, ""), oserr::kAccessDenied);  // a view's root stays
}

TEST_F(RegistryTest, StoresOnOneFileSeeEachOthersChanges) {
    RegistryStore other(file_, [] { return false; });
    create(RegistryRoot::Hkcu, "Shared").set_string("from", "first");
    auto seen = other.query_value(RegistryRoot::Hkcu, "Shared", "from");
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value.data, reg_sz_data("first"));
    ASSERT_EQ(other.set_value(RegistryRoot::Hkcu, "Shared", "from", regtype::kSz, reg_sz_data("second")), 0);
    EXPECT_EQ(store_.query_value(RegistryRoot::Hkcu, "Shared", "from").value.data, reg_sz_data("second"));
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    create(RegistryRoot::Hkcu, "Race");
    constexpr int kChildren = 3, kWrites = 15;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryStore mine(file_, [] { return false; });
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
                failures +=
                    mine.set_value(RegistryRoot::Hkcu, "Race", name, regtype::kDword, reg_dword_data(i)) != 0;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // This process writes at the same time through its own store.
    for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(store_.set_value(RegistryRoot::Hkcu, "Race", "me-" + std::to_string(i), regtype::kDword,
                                   reg_dword_data(i)),
                  0);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(store_.query_info(RegistryRoot::Hkcu, "Race").value.value_count,
              static_cast<std::uint32_t>((kChildren + 1) * kWrites));
}

TEST_F(RegistryTest, CrashBeforeRenameLeavesTheOldFileWhole) {
    create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "old");
    const std::string before = test::read_file(file_);

    store_.fail_next_commit(RegistryStore::CommitStage::BeforeRename, oserr::kInvalidParameter);
    EXPECT_NE(store_.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("new")),
              0);
    EXPECT_EQ(test::read_file(file_), before);
    // Neither this store nor a fresh one (another process after the crash) sees the lost change.
    EXPECT_EQ(store_.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("old"));
    RegistryStore after(file_, [] { return false; });
    EXPECT_EQ(after.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("old"));
    // The temporary file the crash left behind does not get in the way of the next write.
    EXPECT_EQ(after.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("next")),
              0);
    EXPECT_EQ(store_.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("next"));
    EXPECT_FALSE(nlohmann::json::parse(test::read_file(file_), nullptr, false).is_discarded());
}

TEST_F(RegistryTest, DiskFullWhileWritingChangesNothingAndLeavesNoTemporaryFile) {
    create(RegistryRoot::Hkcu, "Software\\App");
    const std::string before = test::read_file(file_);
    store_.fail_next_commit(RegistryStore::CommitStage::WriteTemp, oserr::kDiskFull);
    bool created = true;
    EXPECT_EQ(store_.create_key(RegistryRoot::Hkcu, "Software\\App\\New", &created), oserr::kDiskFull);
    EXPECT_FALSE(created);
    EXPECT_EQ(test::read_file(file_), before);
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\App\\New", RegistryAccess::Read),
              oserr::kFileNotFound);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(file_.parent_path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.json", "registry.json.lock"}));
}

TEST_F(RegistryTest, UnreadableStoreFailsWithoutBeingOverwritten) {
    test::write_file(file_, "{\"format\": \"brenvo-registry\", \"version\": 1, \"HKCU\": [");
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "", RegistryAccess::Read), regerr::kBadDatabase);
    bool created = false;
    EXPECT_EQ(store_.create_key(RegistryRoot::Hkcu, "Software", &created), regerr::kBadDatabase);
    EXPECT_EQ(test::read_file(file_), "{\"format\": \"brenvo-registry\", \"version\": 1, \"HKCU\": [");

    // A missing file is simply an empty registry; nothing is created by reading it.
    RegistryStore fresh(dir_ / "none" / "registry.json", [] { return false; });
    EXPECT_EQ(fresh.check_key(RegistryRoot::Hkcu, "", RegistryAccess::Read), 0);
    EXPECT_EQ(fresh.check_key(RegistryRoot::Hkcu, "Software", RegistryAccess::Read), oserr::kFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));
}

TEST_F(RegistryTest, InjectedOperationFaultsHitTheKeyAndItsSubtreeOnly) {
    RegistryKey app = create(RegistryRoot::Hkcu, "Software\\App");
    create(RegistryRoot::Hkcu, "Software\\App\\Sub");
    create(RegistryRoot::Hkcu, "Software\\Other");
    store_.fail_next_operations(RegistryRoot::Hkcu, "software\\app", oserr::kAccessDenied, 2);

    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\Other", RegistryAccess::Read), 0);
    EXPECT_EQ(store_.check_key(RegistryRoot::Hklm64, "Software\\App", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(app.set_string("v", "x"), oserr::kAccessDenied);
    EXPECT_EQ(store_.query_info(RegistryRoot::Hkcu, "Software\\App\\Sub").error, oserr::kAccessDenied);
    EXPECT_EQ(app.set_string("v", "x"), 0);  // both injected failures used up
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software", RegistryAccess::Read), 0);  // above the key
}

TEST_F(RegistryTest, ExportWritesRegEditText) {
    RegistryKey k = create(RegistryRoot::Hkcu, "Software\\Test");
    ASSERT_EQ(k.set_string("", "默认"), 0);
    ASSERT_EQ(k.set_string("path", "C:\\Program Files\\\"x\""), 0);
    ASSERT_EQ(k.set_dword("count", 42), 0);
    ASSERT_EQ(k.set_value("exp", regtype::kExpandSz, reg_sz_data("%TEMP%")), 0);
    ASSERT_EQ(k.set_value("multi", regtype::kMultiSz, reg_multi_sz_data({"a", "b"})), 0);
    ASSERT_EQ(k.set_value("big", regtype::kQword, reg_qword_data(42)), 0);
    std::vector<std::uint8_t> bin;
    for (int i = 0; i < 30; ++i) bin.push_back(static_cast<std::uint8_t>(i));
    ASSERT_EQ(k.set_value("bin", regtype::kBinary, bin), 0);
    ASSERT_EQ(k.set_value("odd", regtype::kSz, {0x41, 0x00}), 0);  // no terminating NUL: not text
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\Test\\Sub").set_dword("x", 1), 0);

    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
        "@=\"默认\"\r\n"
        "\"path\"=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
        "\"count\"=dword:0000002a\r\n"
        "\"exp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
        "\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"big\"=hex(b):2a,00,00,00,00,00,00,00\r\n"
        "\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
        "  17,18,19,1a,1b,1c,1d\r\n"
        "\"odd\"=hex(1):41,00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Test\\Sub]\r\n"
        "\"x\"=dword:00000001\r\n"
        "\r\n";
    auto text = export_registry_text(store_, RegistryRoot::Hkcu, "software\\TEST");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value, expected);

    const auto out = dir_ / "backup.reg";
    ASSERT_EQ(export_registry_file(store_, RegistryRoot::Hkcu, "Software\\Test", out), 0);
    const std::string bytes = test::read_file(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(
        utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2),
        expected);
    EXPECT_EQ(export_registry_file(store_, RegistryRoot::Hkcu, "Software\\Missing", dir_ / "m.reg"),
              oserr::kFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "m.reg"));
}

TEST_F(RegistryTest, ExportWrapsLongHexLinesAtRegEditsColumns) {
    // With a 13-column name part, regedit puts 20 bytes on the first line and 25 on each further one.
    RegistryTree tree;
    tree.path = "S";
    tree.values.push_back(RegistryValue{"ShellState", regtype::kBinary, std::vector<std::uint8_t>(50, 0xab)});
    const std::string text = format_registry_export(tree, RegistryRoot::Hklm64);
    std::string line1 = "\"ShellState\"=hex:";
    for (int i = 0; i < 20; ++i) line1 += "ab,";
    std::string line2 = "  ";
    for (int i = 0; i < 25; ++i) line2 += "ab,";
    std::string line3 = "  ab,ab,ab,ab,ab";
    EXPECT_EQ(text, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\S]\r\n" + line1 +
                        "\\\r\n" + line2 + "\\\r\n" + line3 + "\r\n\r\n");
    EXPECT_EQ(line1.size(), 77u);
}

}  // namespace
}  // namespace brenvo
