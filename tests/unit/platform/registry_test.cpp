#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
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

    std::vector<std::string> names_beside() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(file_.parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool same_file(const std::string& before) const { return test::read_file(file_) == before; }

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

    EXPECT_EQ(filetime_from_time_point(std::chrono::system_clock::time_point{} + 1500ms),
              116444736015000000ULL);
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

// ---- Batches --------------------------------------------------------

TEST_F(RegistryTest, ABatchIsStoredInOneWriteAndReadsSeeTheStoreBeforeIt) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "old"), 0);
    const std::string before = test::read_file(file_);
    RegistryStore other(file_, [] { return false; });
    RegistryBatch batch(store_);
    bool created = false;
    EXPECT_EQ(store_.create_key(RegistryRoot::Hkcu, "Software\\App\\New", &created), 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(store_.create_key(RegistryRoot::Hkcu, "Software\\App\\New", &created), 0);
    EXPECT_FALSE(created);
    // Each change is answered as it would be at once, against the batch's own changes.
    EXPECT_EQ(
        store_.set_value(RegistryRoot::Hkcu, "Software\\App\\New", "x", regtype::kDword, reg_dword_data(1)),
        0);
    EXPECT_EQ(store_.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("new")),
              0);
    EXPECT_EQ(store_.delete_value(RegistryRoot::Hkcu, "Software\\App", "missing"), oserr::kFileNotFound);
    EXPECT_EQ(store_.set_value(RegistryRoot::Hkcu, "Software\\Nowhere", "x", regtype::kSz, reg_sz_data("x")),
              oserr::kFileNotFound);
    EXPECT_EQ(store_.set_value(RegistryRoot::Hklm64, "", "x", regtype::kSz, reg_sz_data("x")),
              oserr::kAccessDenied);
    EXPECT_EQ(store_.create_key(RegistryRoot::Hklm64, "Software", &created), oserr::kAccessDenied);
    EXPECT_EQ(store_.delete_key(RegistryRoot::Hkcu, "Software\\App"),
              oserr::kAccessDenied);  // it has a subkey now

    // Reads, this thread's too, see the store as it was; the file is untouched.
    EXPECT_EQ(store_.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("old"));
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\App\\New", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(other.check_key(RegistryRoot::Hkcu, "Software\\App\\New", RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_TRUE(same_file(before));

    // Another thread's change is its own, stored at once, and kept by the commit.
    std::thread([&] {
        EXPECT_EQ(
            store_.set_value(RegistryRoot::Hkcu, "Software\\App", "t", regtype::kSz, reg_sz_data("thread")),
            0);
    }).join();
    EXPECT_EQ(other.query_value(RegistryRoot::Hkcu, "Software\\App", "t").error, 0);

    const std::uint64_t writes = store_.files_written();
    EXPECT_EQ(batch.commit(), 0);
    EXPECT_EQ(store_.files_written() - writes, 1u);
    for (RegistryStore* s : {&store_, &other}) {
        EXPECT_EQ(s->query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("new"));
        EXPECT_EQ(s->query_value(RegistryRoot::Hkcu, "Software\\App\\New", "x").value.data,
                  reg_dword_data(1));
        EXPECT_EQ(s->query_value(RegistryRoot::Hkcu, "Software\\App", "t").value.data, reg_sz_data("thread"));
    }
    // After the batch, changes are written one by one again.
    ASSERT_EQ(store_.delete_value(RegistryRoot::Hkcu, "Software\\App", "t"), 0);
    EXPECT_EQ(other.query_value(RegistryRoot::Hkcu, "Software\\App", "t").error, oserr::kFileNotFound);
}

// A change another process stored between the batch's first change and its
// commit is never lost: the batch is made again on top of it, or, when it
// no longer fits, not stored at all.
TEST_F(RegistryTest, ABatchIsMadeAgainOnTopOfWhatOthersChangedMeanwhile) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "old"), 0);
    create(RegistryRoot::Hkcu, "Software\\Both");
    RegistryStore other(file_, [] { return false; });
    {
        RegistryBatch batch(store_);
        ASSERT_EQ(
            store_.set_value(RegistryRoot::Hkcu, "Software\\App", "mine", regtype::kSz, reg_sz_data("1")), 0);
        ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, "Software\\Both"), 0);
        ASSERT_EQ(
            other.set_value(RegistryRoot::Hkcu, "Software\\App", "theirs", regtype::kSz, reg_sz_data("2")),
            0);
        ASSERT_EQ(other.delete_tree(RegistryRoot::Hkcu, "Software\\Both"), 0);  // gone already: nothing to do
        EXPECT_EQ(batch.commit(), 0);
    }
    RegistryStore fresh(file_, [] { return false; });
    EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\App", "mine").value.data, reg_sz_data("1"));
    EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\App", "theirs").value.data, reg_sz_data("2"));
    EXPECT_EQ(fresh.check_key(RegistryRoot::Hkcu, "Software\\Both", RegistryAccess::Read),
              oserr::kFileNotFound);

    RegistryBatch batch(store_);
    ASSERT_EQ(store_.set_value(RegistryRoot::Hkcu, "Software\\App", "late", regtype::kSz, reg_sz_data("3")),
              0);
    ASSERT_EQ(other.delete_tree(RegistryRoot::Hkcu, "Software\\App"), 0);
    const std::string before = test::read_file(file_);
    EXPECT_EQ(batch.commit(), oserr::kFileNotFound);
    EXPECT_EQ(batch.commit(), oserr::kFileNotFound);
    EXPECT_TRUE(same_file(before));
    EXPECT_EQ(store_.check_key(RegistryRoot::Hkcu, "Software\\App", RegistryAccess::Read),
              oserr::kFileNotFound);
}

TEST_F(RegistryTest, ABatchThatIsNotStoredLeavesTheStoreAsItWas) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "old"), 0);
    auto change = [&] {
        return store_.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("new"));
    };
    struct Case {
        const char* what;
        std::function<int()> run;  // the batch's outcome
        int expected;
        bool temporary_left;  // as a process that died before its rename leaves it
    } cases[] = {
        {"the disk is full",
         [&] {
             RegistryBatch batch(store_);
             EXPECT_EQ(change(), 0);
             store_.fail_next_commit(RegistryStore::CommitStage::WriteTemp, oserr::kDiskFull);
             return batch.commit();
         },
         oserr::kDiskFull, false},
        {"the process dies before the rename",
         [&] {
             RegistryBatch batch(store_);
             EXPECT_EQ(change(), 0);
             store_.fail_next_commit(RegistryStore::CommitStage::BeforeRename, oserr::kInvalidParameter);
             return batch.commit();
         },
         oserr::kInvalidParameter, true},
        {"it ends without a commit",
         [&] {
             RegistryBatch batch(store_);
             return change();
         },
         0, false},
        {"an inner batch commits, the outer one does not",
         [&] {
             RegistryBatch outer(store_);
             RegistryBatch inner(store_);
             EXPECT_EQ(change(), 0);
             return inner.commit();
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = test::read_file(file_);
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_TRUE(same_file(before));
        EXPECT_EQ(names_beside().size(), c.temporary_left ? 3u : 2u);
        for (const std::string& name : names_beside())
            if (name.find(".tmp-") != std::string::npos) std::filesystem::remove(file_.parent_path() / name);
        RegistryStore fresh(file_, [] { return false; });
        for (RegistryStore* s : {&store_, &fresh})
            EXPECT_EQ(s->query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data,
                      reg_sz_data("old"));
    }
}

// ---- Files that are no store ------------------------------------------

// Nothing is waited on or read without end, nothing throws, and what stands
// at the names stays; once a real file is back, the store works again.
TEST_F(RegistryTest, AStoreThatIsNoRegularFileOrTooLargeIsDamaged) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "x"), 0);
    const std::string good = test::read_file(file_);
    const std::filesystem::path lock = file_.string() + ".lock";
    constexpr std::uint64_t kLimit = 1 << 20;
    struct Case {
        const char* what;
        std::filesystem::path at;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    } cases[] = {
        {"a FIFO", file_, [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "：不是普通文件"},
        {"a link to /dev/zero", file_, [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "：不是普通文件"},
        {"a folder", file_, [](const auto& p) { std::filesystem::create_directory(p); }, "：不是普通文件"},
        {"a file past the size limit", file_,
         [&](const auto& p) {
             test::write_file(p, good);
             std::filesystem::resize_file(p, kLimit + 1);  // sparse
         },
         "：大于 1 MB 的上限"},
        {"a FIFO for the lock", lock, [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         ".lock：锁文件不是普通文件"},
        {"a link to /dev/zero for the lock", lock,
         [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, ".lock：锁文件不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(c.at);
        c.make(c.at);
        const auto kind = std::filesystem::symlink_status(c.at).type();
        const auto size = std::filesystem::is_regular_file(c.at) ? std::filesystem::file_size(c.at) : 0;
        RegistryStore fresh(file_, [] { return true; });
        fresh.set_size_limit_for_testing(kLimit);
        EXPECT_EQ(fresh.check_key(RegistryRoot::Hkcu, "Software\\App", RegistryAccess::Read),
                  regerr::kBadDatabase);
        EXPECT_EQ(fresh.damage_text(), c.at.string().substr(0, file_.string().size()) + c.why);
        bool created = false;
        EXPECT_EQ(fresh.create_key(RegistryRoot::Hkcu, "Software\\New", &created), regerr::kBadDatabase);
        EXPECT_EQ(fresh.read_tree(RegistryRoot::Hkcu, "").error, regerr::kBadDatabase);
        {
            RegistryBatch batch(fresh);
            EXPECT_EQ(
                fresh.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("y")),
                regerr::kBadDatabase);
            EXPECT_EQ(batch.commit(), 0);  // nothing was collected
        }
        EXPECT_EQ(std::filesystem::symlink_status(c.at).type(), kind);
        if (size != 0) {
            EXPECT_EQ(std::filesystem::file_size(c.at), size);
        }

        std::filesystem::remove_all(c.at);
        if (c.at == file_) test::write_file(file_, good);
        EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("x"));
        EXPECT_EQ(fresh.damage_text(), "");
    }

    // A change that would make the file larger than the limit is refused.
    RegistryStore limited(file_, [] { return true; });
    limited.set_size_limit_for_testing(kLimit);
    EXPECT_EQ(limited.set_value(RegistryRoot::Hkcu, "Software\\App", "big", regtype::kBinary,
                                std::vector<std::uint8_t>(kLimit / 2, 0xab)),
              oserr::kNotEnoughMemory);
    EXPECT_TRUE(same_file(good));
    EXPECT_EQ(limited.query_value(RegistryRoot::Hkcu, "Software\\App", "big").error, oserr::kFileNotFound);
}

// ---- Writers that were killed -----------------------------------------

TEST_F(RegistryTest, TheNextWriterRemovesWhatAKilledWriterLeft) {
    ASSERT_EQ(create(RegistryRoot::Hkcu, "Software\\App").set_string("v", "old"), 0);
    // This process's own stays: a write of a process that still runs may be under way.
    store_.fail_next_commit(RegistryStore::CommitStage::BeforeRename, oserr::kInvalidParameter);
    ASSERT_NE(store_.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("mine")),
              0);
    ASSERT_EQ(names_beside().size(), 3u);
    // A writer in another process is killed after it wrote its new file and before the rename.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        RegistryStore doomed(file_, [] { return false; });
        doomed.fail_next_commit(RegistryStore::CommitStage::BeforeRename, oserr::kInvalidParameter);
        doomed.set_value(RegistryRoot::Hkcu, "Software\\App", "v", regtype::kSz, reg_sz_data("lost"));
        ::raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string left = "registry.json.tmp-" + std::to_string(pid) + "-1";
    const std::vector<std::string> all = names_beside();
    ASSERT_EQ(all.size(), 4u);
    ASSERT_TRUE(std::count(all.begin(), all.end(), left));

    // Reading removes nothing; the next writer removes the dead writer's file.
    RegistryStore next(file_, [] { return false; });
    EXPECT_EQ(next.query_value(RegistryRoot::Hkcu, "Software\\App", "v").value.data, reg_sz_data("old"));
    EXPECT_EQ(names_beside(), all);
    EXPECT_EQ(next.set_value(RegistryRoot::Hkcu, "Software\\App", "w", regtype::kSz, reg_sz_data("next")), 0);
    std::vector<std::string> after = all;
    after.erase(std::find(after.begin(), after.end(), left));
    EXPECT_EQ(names_beside(), after);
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
