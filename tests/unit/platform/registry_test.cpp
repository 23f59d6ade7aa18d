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
#include "shared/registry_behaviour.h"
#include "support.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::RegistryBehaviour;
using test::RegistryViews;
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

    TempDir dir_;
    std::filesystem::path file_;
    std::atomic<bool> elevated_{false};
    RegistryStore store_;
};

// The store file in a fresh folder, elevated so the machine views take
// changes, on a clock the cases move by hand.
class StoreHarness : public test::RegistryHarness {
public:
    StoreHarness() : store_(dir_ / "registry.json", [] { return true; }) { set_clock_for_testing(&clock_); }
    ~StoreHarness() override { set_clock_for_testing(nullptr); }
    Registry& store() override { return store_; }
    void let_time_pass() override { clock_.advance(1s); }

private:
    TempDir dir_;
    FixedClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))};
    RegistryStore store_;
};

test::RegistryTarget store_target(std::string label, RegistryRoot root) {
    return {std::move(label), root, "Software\\Scratch", [] { return std::make_unique<StoreHarness>(); }};
}

INSTANTIATE_TEST_SUITE_P(Store, RegistryBehaviour,
                         ::testing::Values(store_target("Hkcu", RegistryRoot::Hkcu),
                                           store_target("Hklm64", RegistryRoot::Hklm64),
                                           store_target("Hklm32", RegistryRoot::Hklm32)),
                         test::registry_target_name);
INSTANTIATE_TEST_SUITE_P(Store, RegistryViews,
                         ::testing::Values(store_target("AllViews", RegistryRoot::Hkcu)),
                         test::registry_target_name);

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

// A store the user may only read (another user's, or on read-only media) is
// read without any write access, with or without a lock file beside it;
// changes are refused and leave the file as it was.
TEST_F(RegistryTest, ReadOnlyStoreCanStillBeRead) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "x"), 0);
    const std::filesystem::path lock = file_.string() + ".lock";
    for (const bool lock_there : {true, false}) {
        SCOPED_TRACE(lock_there ? "lock file there" : "no lock file");
        if (!lock_there) std::filesystem::remove(lock);
        const std::string before = test::read_file(file_);
        RegistryStore reader(file_, [] { return true; });
        reader.set_read_only_for_testing(true);
        RegResult<RegistryValue> v = reader.query_value(RegistryRoot::Hkcu, "Software\\App", "v");
        ASSERT_EQ(v.error, 0);
        EXPECT_EQ(v.value.data, reg_sz_data("x"));
        EXPECT_EQ(reader.read_tree(RegistryRoot::Hkcu, "Software").error, 0);
        EXPECT_EQ(reader.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("y")),
                  oserr::kAccessDenied);
        EXPECT_EQ(test::read_file(file_), before);
        EXPECT_EQ(std::filesystem::exists(lock), lock_there);
        // A change made meanwhile by a writer is seen.
        ASSERT_EQ(store_.set_value(RegistryRoot::Hkcu, "Software\\App", "w", regtype::kSz, reg_sz_data("z")),
                  0);
        EXPECT_EQ(reader.query_value(RegistryRoot::Hkcu, "Software\\App", "w").error, 0);
        ASSERT_EQ(store_.delete_value(RegistryRoot::Hkcu, "Software\\App", "w"), 0);
    }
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

TEST_F(RegistryTest, ExportFileIsTheTextInUtf16WithAByteOrderMark) {
    RegistryKey k = create(RegistryRoot::Hkcu, "Software\\Test");
    ASSERT_EQ(k.set_string("", "默认"), 0);
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\Test\\Sub").set_dword("x", 1), 0);
    auto expected = export_registry_text(store_, RegistryRoot::Hkcu, "Software\\Test");
    ASSERT_TRUE(expected.ok());

    const auto out = dir_ / "backup.reg";
    ASSERT_EQ(export_registry_file(store_, RegistryRoot::Hkcu, "Software\\Test", out), 0);
    const std::string bytes = test::read_file(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(
        utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2),
        expected.value);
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
