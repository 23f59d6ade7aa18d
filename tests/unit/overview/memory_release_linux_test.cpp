// The Linux memory service: the kernel's drop_caches file, errno values and
// the processes of this machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "backend/overview/memory_release.h"
#include "platform/memory.h"
#include "support.h"

namespace brenvo {
namespace {

TEST(MemoryReleaseLinuxTest, PurgeWritesOneAndMapsRefusals) {
    test::TempDir dir;
    auto service = make_linux_memory_service(dir / "drop_caches");
    // A missing control file is refused like a missing object.
    EXPECT_EQ(service->purge_standby_list(), ntstatus::kObjectNameNotFound);

    test::write_file(dir / "drop_caches", "");
    EXPECT_EQ(service->purge_standby_list(), ntstatus::kSuccess);
    EXPECT_EQ(test::read_file(dir / "drop_caches"), "1");

    // A folder in its place cannot be opened for writing.
    auto on_folder = make_linux_memory_service(dir.path());
    EXPECT_LT(on_folder->purge_standby_list(), 0);
}

TEST(MemoryReleaseLinuxTest, ErrnoMapsToStatus) {
    struct Case {
        int err;
        std::int32_t status;
    } cases[] = {
        {0, ntstatus::kSuccess},
        {EPERM, ntstatus::kPrivilegeNotHeld},
        {EACCES, ntstatus::kPrivilegeNotHeld},
        {EROFS, ntstatus::kAccessDenied},
        {ENOENT, ntstatus::kObjectNameNotFound},
        {ENOSYS, ntstatus::kNotImplemented},
        {EIO, ntstatus::kUnsuccessful},
    };
    for (const Case& c : cases) EXPECT_EQ(ntstatus_from_errno(c.err), c.status) << c.err;
    EXPECT_EQ(format_status_hex(ntstatus_from_errno(EACCES)), "0xc0000061");
}

TEST(MemoryReleaseLinuxTest, ProcessThatDoesNotExistIsNotOpened) {
    auto service = make_linux_memory_service("/nonexistent/drop_caches");
    // Above the kernel's largest process id.
    EXPECT_EQ(service->trim_process(0x7fffffff), ProcessTrim::NotOpened);
    EXPECT_TRUE(service->trim_current_process());
}

TEST(MemoryReleaseLinuxTest, ChildProcessIsTrimmed) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    auto service = make_linux_memory_service("/nonexistent/drop_caches");
    ProcessTrim result = service->trim_process(static_cast<std::uint32_t>(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(result, ProcessTrim::Trimmed);
    // Once reaped it can no longer be opened.
    EXPECT_EQ(service->trim_process(static_cast<std::uint32_t>(child)), ProcessTrim::NotOpened);
}

}  // namespace
}  // namespace brenvo
