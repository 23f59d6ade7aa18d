#include "platform/fs.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>

#include "platform/file_io.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
#include "support.h"

namespace brenvo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        r.push_back(path_to_utf8(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
}

std::string text(const std::filesystem::path& p) {
    return path_to_utf8(p);
}

// A link to the folder `target`; false where the system makes none (Wine
// reports success for a link to a folder and makes nothing).
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_directory_symlink(target, link, ec);
    return !ec && fs::file_info(link, false).info.kind == fs::FileKind::Symlink;
}

// Runs `op` on the entry `p` names, through its folder held open.
template <class Op>
auto on_entry(const std::filesystem::path& p, Op op) {
    fs::ParentDir dir(p);
    EXPECT_FALSE(dir.error()) << text(p);
    return op(dir.entry());
}
std::optional<OsError> rename_at(const std::filesystem::path& from, const std::filesystem::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::rename_no_replace(e, to); });
}
std::optional<OsError> copy_at(const std::filesystem::path& from, const std::filesystem::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::copy_file_no_replace(e, to); });
}
fs::MoveResult move_at(const std::filesystem::path& from, const std::filesystem::path& to) {
    return on_entry(from, [&](const fs::EntryRef& e) { return fs::move_file_no_replace(e, to); });
}

class FsTest : public ::testing::Test {
protected:
    void TearDown() override {
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
    }
    void install(const fs::FsFaults& f) { fs::set_fs_faults_for_testing(&f); }
    TempDir tmp;
};

TEST_F(FsTest, RenameNeverReplacesAnExistingFile) {
    write_file(tmp / "a", "new");
    write_file(tmp / "b", "old");
    auto err = rename_at(tmp / "a", tmp / "b");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, oserr::kAlreadyExists);
    EXPECT_EQ(read_file(tmp / "a"), "new");
    EXPECT_EQ(read_file(tmp / "b"), "old");

    EXPECT_FALSE(rename_at(tmp / "a", tmp / "c"));
    EXPECT_FALSE(fs::path_exists(tmp / "a"));
    EXPECT_EQ(read_file(tmp / "c"), "new");
}

TEST_F(FsTest, MoveAcrossVolumesCopiesThenRemovesTheSource) {
    write_file(tmp / "src" / "f", std::string(200000, 'x'));
    std::filesystem::create_directories(tmp / "dst");
    install({.exdev_renames = 1});
    fs::MoveResult r = move_at(tmp / "src" / "f", tmp / "dst" / "f");
    EXPECT_FALSE(r.error);
    ASSERT_TRUE(r.rename_error);  // the copy path was taken
    EXPECT_EQ(r.rename_error->code, oserr::kNotSameDevice);
    EXPECT_FALSE(fs::path_exists(tmp / "src" / "f"));
    EXPECT_EQ(read_file(tmp / "dst" / "f"), std::string(200000, 'x'));
    EXPECT_EQ(names_in(tmp / "dst"), std::vector<std::string>{"f"});  // no temporary left
}

TEST_F(FsTest, FailedCopyLeavesNoPartialFileAndTheSourceIntact) {
    write_file(tmp / "src" / "f", std::string(100000, 'y'));
    std::filesystem::create_directories(tmp / "dst");
    install({.exdev_renames = 1, .copy_fails_after_bytes = 70000});
    fs::MoveResult r = move_at(tmp / "src" / "f", tmp / "dst" / "f");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, oserr::kDiskFull);
    EXPECT_TRUE(names_in(tmp / "dst").empty());
    EXPECT_EQ(read_file(tmp / "src" / "f"), std::string(100000, 'y'));
}

TEST_F(FsTest, CopyRefusesATakenName) {
    write_file(tmp / "a", "new");
    write_file(tmp / "b", "old");
    auto err = copy_at(tmp / "a", tmp / "b");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, oserr::kAlreadyExists);
    EXPECT_EQ(read_file(tmp / "b"), "old");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FsTest, LockedFileStaysAndItsCopyIsTakenBack) {
    write_file(tmp / "f", "data");
    install({.locked = {text(tmp / "f")}});
    auto err = rename_at(tmp / "f", tmp / "g");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, oserr::kSharingViolation);
    ASSERT_TRUE(on_entry(tmp / "f", [](const fs::EntryRef& e) { return fs::remove_file(e); }));
    // A file another program holds is copied, its removal then fails, and
    // the copy is taken back: the file is only where it was.
    fs::MoveResult r = move_at(tmp / "f", tmp / "g");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, oserr::kSharingViolation);
    EXPECT_EQ(r.rename_error->code, oserr::kSharingViolation);
    EXPECT_TRUE(r.source_not_removed);
    EXPECT_FALSE(fs::path_exists(tmp / "g"));
    EXPECT_EQ(read_file(tmp / "f"), "data");
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"f"});
}

TEST_F(FsTest, AMoveNamesNoCopyFallbackForATakenNameOrAVanishedSource) {
    write_file(tmp / "a", "new");
    write_file(tmp / "b", "old");
    fs::MoveResult taken = move_at(tmp / "a", tmp / "b");
    EXPECT_EQ(taken.error->code, oserr::kAlreadyExists);
    EXPECT_FALSE(taken.rename_error);
    fs::ParentDir dir(tmp / "a");
    std::filesystem::remove(tmp / "a");
    fs::MoveResult gone = fs::move_file_no_replace(dir.entry(), tmp / "c");
    EXPECT_EQ(gone.error->code, oserr::kFileNotFound);
    EXPECT_FALSE(gone.rename_error);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"b"});
}

// The folder is held open while another program renames it away and puts a
// link to a second folder in its place: every entry operation still acts in
// the folder that was opened, never in the one the link leads to.
TEST_F(FsTest, EntryOperationsActInTheHeldFolderWhenItsPathBecomesALink) {
#ifdef _WIN32
    GTEST_SKIP() << "no folder is held open on Windows: an entry is named by its path there";
#endif
    for (const char* n : {"moved", "copied", "removed", "empty"}) {
        if (std::string(n) == "empty")
            std::filesystem::create_directories(tmp / "dir" / n);
        else
            write_file(tmp / "dir" / n, std::string("mine ") + n);
        if (std::string(n) == "empty")
            std::filesystem::create_directories(tmp / "victim" / n);
        else
            write_file(tmp / "victim" / n, std::string("theirs ") + n);
    }
    std::filesystem::create_directories(tmp / "out");
    fs::ParentDir moved(tmp / "dir" / "moved"), copied(tmp / "dir" / "copied"),
        removed(tmp / "dir" / "removed"), empty(tmp / "dir" / "empty");
    std::filesystem::rename(tmp / "dir", tmp / "dir.old");
    std::filesystem::create_directory_symlink(tmp / "victim", tmp / "dir");

    EXPECT_FALSE(fs::rename_no_replace(moved.entry(), tmp / "out" / "moved"));
    EXPECT_FALSE(fs::copy_file_no_replace(copied.entry(), tmp / "out" / "copied"));
    EXPECT_FALSE(fs::remove_file(removed.entry()));
    EXPECT_FALSE(fs::remove_empty_dir(empty.entry()));
    EXPECT_EQ(fs::entry_info(copied.entry(), false).info.size, 11u);

    EXPECT_EQ(read_file(tmp / "out" / "moved"), "mine moved");
    EXPECT_EQ(read_file(tmp / "out" / "copied"), "mine copied");
    EXPECT_EQ(names_in(tmp / "dir.old"), std::vector<std::string>{"copied"});
    EXPECT_EQ(names_in(tmp / "victim"), (std::vector<std::string>{"copied", "empty", "moved", "removed"}));
    EXPECT_EQ(read_file(tmp / "victim" / "moved"), "theirs moved");
}

TEST_F(FsTest, UnreadableAndUncreatablePathsAreRefused) {
    write_file(tmp / "f", "data");
    std::filesystem::create_directories(tmp / "d");
    install({.unreadable = {text(tmp / "f"), text(tmp / "d")}, .uncreatable = {text(tmp / "ro")}});
    auto info = fs::file_info(tmp / "f", true);
    ASSERT_TRUE(info.error);
    EXPECT_EQ(info.error->code, oserr::kAccessDenied);
    auto cerr = copy_at(tmp / "f", tmp / "g");
    ASSERT_TRUE(cerr);
    EXPECT_EQ(cerr->code, oserr::kAccessDenied);
    EXPECT_FALSE(fs::path_exists(tmp / "g"));
    EXPECT_TRUE(fs::list_directory(tmp / "d").error);
    auto mk = fs::create_directories(tmp / "ro" / "x" / "y");
    ASSERT_TRUE(mk);
    EXPECT_EQ(mk->code, oserr::kAccessDenied);
    EXPECT_FALSE(fs::path_exists(tmp / "ro"));
}

TEST_F(FsTest, InfoAndListingReportKindsWithoutFollowingLinks) {
    write_file(tmp / "file", "12345");
    std::filesystem::create_directories(tmp / "dir");
    std::map<std::string, fs::FileKind> expected{{"dir", fs::FileKind::Directory},
                                                 {"file", fs::FileKind::Regular}};
    const bool linked = make_folder_link(tmp / "dir", tmp / "link");
#ifndef _WIN32
    ASSERT_TRUE(linked);
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);  // no FIFOs in a Windows folder
    EXPECT_EQ(fs::file_info(tmp / "fifo", true).info.kind, fs::FileKind::Other);
    expected["fifo"] = fs::FileKind::Other;
#endif
    // Wine makes no links to folders; tests/win32 checks the ones it shows.
    if (linked) {
        EXPECT_EQ(fs::file_info(tmp / "link", false).info.kind, fs::FileKind::Symlink);
        EXPECT_EQ(fs::file_info(tmp / "link", true).info.kind, fs::FileKind::Directory);
        expected["link"] = fs::FileKind::Symlink;
    }

    EXPECT_EQ(fs::file_info(tmp / "file", false).info.size, 5u);
    auto missing = fs::file_info(tmp / "nope", true);
    EXPECT_FALSE(missing.error);
    EXPECT_EQ(missing.info.kind, fs::FileKind::Missing);

    auto list = fs::list_directory(tmp.path());
    ASSERT_FALSE(list.error);
    std::map<std::string, fs::FileKind> kinds;
    for (const auto& e : list.entries) kinds[e.name] = e.kind;
    EXPECT_EQ(kinds, expected);
}

// A folder has one identity under every name that reaches it, two folders
// have two, and a missing path has none.
TEST_F(FsTest, AFolderHasOneIdentityUnderEveryName) {
    std::filesystem::create_directories(tmp / "dir" / "sub");
    std::filesystem::create_directories(tmp / "other");
    const std::optional<fs::FileIdentity> id = fs::file_identity(tmp / "dir");
    ASSERT_TRUE(id);
    EXPECT_EQ(fs::file_identity(tmp / "dir" / "sub" / ".."), id);
    EXPECT_NE(fs::file_identity(tmp / "other"), id);
    EXPECT_NE(fs::file_identity(tmp / "dir" / "sub"), id);
    EXPECT_EQ(fs::file_identity(tmp / "nope"), std::nullopt);
    if (make_folder_link(tmp / "dir", tmp / "link")) {
        EXPECT_EQ(fs::file_identity(tmp / "link"), id);
    }
}

TEST_F(FsTest, AppendCreatesThenAppends) {
    EXPECT_FALSE(fs::append_to_file(tmp / "m", "one\n"));
    EXPECT_FALSE(fs::append_to_file(tmp / "m", "two\n"));
    EXPECT_EQ(read_file(tmp / "m"), "one\ntwo\n");
}

TEST_F(FsTest, RemoveEmptyDirRefusesAFolderWithContent) {
    write_file(tmp / "d" / "f", "x");
    auto remove_dir = [](const fs::EntryRef& e) { return fs::remove_empty_dir(e); };
    auto err = on_entry(tmp / "d", remove_dir);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, oserr::kDirNotEmpty);
    ASSERT_FALSE(on_entry(tmp / "d" / "f", [](const fs::EntryRef& e) { return fs::remove_file(e); }));
    EXPECT_FALSE(on_entry(tmp / "d", remove_dir));
}

// The absolute, lexically normal text of a path, as a held folder names it.
std::string normal(const std::filesystem::path& p) {
    return text(std::filesystem::absolute(p).lexically_normal());
}

// A folder held as it really is: made where missing below its base, refused
// when a link stands anywhere on its path, and the moves and writes by name
// in it never reach through a link planted at a name.
TEST_F(FsTest, NoLinkDirHoldsOnlyRealFolders) {
    const auto base = tmp.path();
    fs::NoLinkDir made(tmp / "a" / "b", base, true);
    ASSERT_TRUE(made.ok()) << (made.error() ? made.error()->text() : "");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "a" / "b"));
    EXPECT_EQ(fs::NoLinkDir(tmp / "none" / "x", base, false).failure(), fs::NoLinkDir::Failure::Missing);
    // Above the base nothing is made.
    EXPECT_EQ(fs::NoLinkDir(tmp / "c" / "d", tmp / "c" / "d", true).failure(),
              fs::NoLinkDir::Failure::Missing);
    write_file(tmp / "file", "x");
    const fs::NoLinkDir through_file(tmp / "file" / "x", base, false);
    EXPECT_EQ(through_file.failure(), fs::NoLinkDir::Failure::NotFolder);
    EXPECT_EQ(text(through_file.failed_at()), normal(tmp / "file"));

    // Moves by name between two held folders, never onto a taken name.
    fs::NoLinkDir other(tmp / "other", base, true);
    ASSERT_TRUE(other.ok());
    write_file(tmp / "a" / "b" / "f.lnk", "data");
    const fs::HeldEntry from = made.entry("f.lnk"), to = other.entry("g.lnk");
    EXPECT_EQ(from.path, normal(tmp / "a" / "b" / "f.lnk"));
    EXPECT_FALSE(fs::rename_no_replace(from.ref(), to.ref()));
    EXPECT_EQ(read_file(tmp / "other" / "g.lnk"), "data");
    write_file(tmp / "a" / "b" / "f.lnk", "again");
    const auto taken = fs::rename_no_replace(from.ref(), to.ref());
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->code == oserr::kAlreadyExists || taken->code == oserr::kFileExists) << taken->code;
    EXPECT_EQ(read_file(tmp / "other" / "g.lnk"), "data");

    // The shared writer: whole, in place, nothing left beside it.
    EXPECT_FALSE(fs::replace_file_contents(other.entry("r.json").ref(), "{}"));
    EXPECT_FALSE(fs::replace_file_contents(other.entry("r.json").ref(), "{\"v\":2}"));
    EXPECT_EQ(read_file(tmp / "other" / "r.json"), "{\"v\":2}");
    EXPECT_EQ(names_in(tmp / "other"), (std::vector<std::string>{"g.lnk", "r.json"}));

    // A link anywhere on the way, the folder itself included.
    if (!make_folder_link(tmp / "a", tmp / "linked")) GTEST_SKIP() << "this system makes no links to folders";
    for (const auto& p : {tmp / "linked", tmp / "linked" / "b"}) {
        const fs::NoLinkDir linked(p, base, false);
        EXPECT_EQ(linked.failure(), fs::NoLinkDir::Failure::Link) << text(p);
        EXPECT_EQ(text(linked.failed_at()), normal(tmp / "linked"));
    }
    EXPECT_EQ(fs::NoLinkDir(tmp / "linked" / "new", base, true).failure(), fs::NoLinkDir::Failure::Link);
    EXPECT_FALSE(std::filesystem::exists(tmp / "a" / "new"));

    // A link planted where the writer writes is replaced, never followed.
    write_file(tmp / "victim", "keep");
    std::filesystem::create_symlink(tmp / "victim", tmp / "other" / "planted");
    EXPECT_FALSE(fs::replace_file_contents(other.entry("planted").ref(), "mine"));
    EXPECT_EQ(read_file(tmp / "victim"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(tmp / "other" / "planted"));
    EXPECT_EQ(read_file(tmp / "other" / "planted"), "mine");
}

// The machine's own folders: a taken name is never used, and only a folder
// the administrators alone can change counts as one.
TEST_F(FsTest, MachineFoldersAreMadeOnlyUnderFreshNames) {
    const fs::NoLinkDir parent(tmp.path(), tmp.path(), false);
    ASSERT_TRUE(parent.ok());
    EXPECT_EQ(fs::create_machine_folder(parent.entry("machine").ref()), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "machine"));
    write_file(tmp / "taken", "data");
    for (const char* name : {"machine", "taken"}) {
        const std::optional<OsError> again = fs::create_machine_folder(parent.entry(name).ref());
        ASSERT_TRUE(again) << name;
        EXPECT_TRUE(again->code == oserr::kAlreadyExists || again->code == oserr::kFileExists) << again->code;
    }
    EXPECT_EQ(read_file(tmp / "taken"), "data");
    fs::FsFaults faults;
    faults.uncreatable.insert(text(tmp / "refused"));
    install(faults);
    const std::optional<OsError> refused = fs::create_machine_folder(parent.entry("refused").ref());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, oserr::kAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(tmp / "refused"));

    // A folder made the ordinary way is its maker's: on Windows its owner
    // may always rewrite its list, so it is never the administrators' alone.
    const fs::NoLinkDir made(tmp / "made", tmp.path(), true);
    ASSERT_TRUE(made.ok());
#ifdef _WIN32
    EXPECT_FALSE(made.machine_only_writable());
#else
    // Here the elevated helper is this same user: closed to others is enough.
    const fs::NoLinkDir machine(tmp / "machine", tmp.path(), false);
    EXPECT_TRUE(machine.machine_only_writable());
    EXPECT_EQ(std::filesystem::status(tmp / "machine").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    ::chmod((tmp / "machine").c_str(), 0775);
    EXPECT_FALSE(machine.machine_only_writable());
#endif
}

// A whole-file writer first removes the temporary files that writers of the
// same file left when they were killed: those of processes that no longer run.
TEST_F(FsTest, AWholeFileWriteRemovesWhatEndedWritersOfTheFileLeft) {
    write_file(tmp / "settings.json", "old");
    // No process has this id on either system.
    const std::string ended = "4294967288";
    const std::string own = std::to_string(system_info().current_process_id());
    const struct {
        std::string name;
        bool stays;
    } planted[] = {
        {"settings.json.tmp-" + ended + "-0123456789ab", false},
        {"settings.json.tmp-" + ended + "-7", false},  // the registry store counts its writes
        {"settings.json.tmp-" + own + "-0123456789ab", true},
        {"other.json.tmp-" + ended + "-0123456789ab", true},
        {"settings.json.tmp-" + ended + "-XYZ", true},
        {"settings.json.tmp-" + ended, true},
        {"settings.json.tmp-0-0123456789ab", true},
        {"settings.json.tmp-" + ended + "x-01", true},
    };
    std::vector<std::string> expected = {"settings.json"};
    for (const auto& p : planted) {
        write_file(tmp / p.name, "left");
        if (p.stays) expected.push_back(p.name);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(fs::replace_file_contents(tmp / "settings.json", "new"));
    EXPECT_EQ(read_file(tmp / "settings.json"), "new");
    EXPECT_EQ(names_in(tmp.path()), expected);
}

#ifndef _WIN32
// A writer in another process is killed after its new file is complete and
// before the rename: the file keeps its old content, and the next write,
// by anyone, takes the dead writer's file away.
TEST_F(FsTest, TheNextWholeFileWriteRemovesWhatAKilledWriterLeft) {
    write_file(tmp / "settings.json", "old");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        fs::set_fs_step_hook_for_testing([](fs::FsStep at, std::string_view) {
            if (at == fs::FsStep::BeforeReplace) ::raise(SIGKILL);
        });
        fs::replace_file_contents(tmp / "settings.json", "lost");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = names_in(tmp.path());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].rfind("settings.json.tmp-" + std::to_string(pid) + "-", 0), 0u) << left[1];
    EXPECT_EQ(read_file(tmp / left[1]), "lost");
    EXPECT_EQ(read_file(tmp / "settings.json"), "old");

    ASSERT_FALSE(fs::replace_file_contents(tmp / "settings.json", "next"));
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(read_file(tmp / "settings.json"), "next");
}

// Held by its descriptor: a folder swapped for a link after it was opened
// does not send a move anywhere else.
// A whole file is read only when it is a regular file of at most its bound:
// one past it fails as damaged, by its size or, where the size says nothing
// (/proc), by the byte after the bound. An entry of a held folder is never
// read through a link at its name.
TEST_F(FsTest, WholeFileReadsStopAtTheirBoundAndAnEntryAtALink) {
    write_file(tmp / "ten", "0123456789");
    std::filesystem::create_symlink(tmp / "ten", tmp / "link");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(tmp / "dir");
    struct Outcome {
        std::optional<std::string> bytes;
        int code = 0;  // when there are no bytes
    };
    const Outcome ten{"0123456789"}, damaged{std::nullopt, oserr::kFileCorrupt},
        refused{std::nullopt, oserr::kAccessDenied};
    struct Case {
        const char* what;
        std::filesystem::path path;
        std::uint64_t bound;
        Outcome by_path, as_entry;
    } cases[] = {
        {"at the bound", tmp / "ten", 10, ten, ten},
        {"past the bound", tmp / "ten", 9, damaged, damaged},
        {"a size that says nothing", "/proc/self/maps", 16, damaged, damaged},
        {"a link", tmp / "link", 10, ten, {std::nullopt, oserr::kCantAccessFile}},
        {"a FIFO", tmp / "fifo", 10, refused, refused},
        {"a folder", tmp / "dir", 10, refused, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::WholeFileRead by_path = fs::read_whole_file(c.path, c.bound);
        EXPECT_EQ(by_path.bytes, c.by_path.bytes);
        if (!by_path.bytes) {
            EXPECT_EQ(by_path.error.code, c.by_path.code);
        }
        const fs::WholeFileRead as_entry =
            on_entry(c.path, [&](const fs::EntryRef& e) { return fs::read_whole_file(e, c.bound); });
        EXPECT_EQ(as_entry.bytes, c.as_entry.bytes);
        if (!as_entry.bytes) {
            EXPECT_EQ(as_entry.error.code, c.as_entry.code);
        }
    }
}

TEST_F(FsTest, NoLinkDirActsInTheFolderItOpenedAfterASwap) {
    write_file(tmp / "real" / "f", "data");
    std::filesystem::create_directories(tmp / "victim");
    fs::NoLinkDir real(tmp / "real", tmp.path(), false);
    fs::NoLinkDir out(tmp / "out", tmp.path(), true);
    ASSERT_TRUE(real.ok() && out.ok());
    write_file(tmp / "real" / "r", "mine");
    std::filesystem::rename(tmp / "real", tmp / "real.old");
    std::filesystem::create_directory_symlink(tmp / "victim", tmp / "real");
    write_file(tmp / "victim" / "f", "theirs");
    write_file(tmp / "victim" / "r", "theirs");
    EXPECT_FALSE(fs::rename_no_replace(real.entry("f").ref(), out.entry("f").ref()));
    EXPECT_EQ(read_file(tmp / "out" / "f"), "data");
    EXPECT_EQ(read_file(tmp / "victim" / "f"), "theirs");
    // Whole files are read and replaced there too.
    EXPECT_EQ(fs::read_whole_file(real.entry("r").ref(), 100).bytes, "mine");
    EXPECT_FALSE(fs::replace_file_contents(real.entry("r").ref(), "new"));
    EXPECT_EQ(read_file(tmp / "real.old" / "r"), "new");
    EXPECT_EQ(read_file(tmp / "victim" / "r"), "theirs");

    // Written to by others: not the owner's alone.
    EXPECT_TRUE(out.owner_only_writable());
    ::chmod((tmp / "out").c_str(), 0777);
    EXPECT_FALSE(out.owner_only_writable());
    out.restrict_writes_to_owner();
    EXPECT_TRUE(out.owner_only_writable());
    EXPECT_EQ(std::filesystem::status(tmp / "out").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
}
#endif

}  // namespace
}  // namespace brenvo
