#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell.h"
#include "support.h"

namespace brenvo {
namespace {

using test::test_tool;

ProcessResult run_ok(const ProcessStart& start) {
    auto outcome = run_process(start);
    if (auto* err = std::get_if<OsError>(&outcome)) ADD_FAILURE() << "start failed: " << err->text();
    return std::get_if<ProcessResult>(&outcome) ? std::get<ProcessResult>(outcome) : ProcessResult{};
}

int start_error(const ProcessStart& start) {
    auto outcome = run_process(start);
    auto* err = std::get_if<OsError>(&outcome);
    return err ? err->code : 0;
}

TEST(Process, ArgumentsReachTheChildOneByOne) {
    auto r = run_ok({test_tool("echo_args").string(), {"", "a b", "\"q\"", "中文"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes, "[]\n[a b]\n[\"q\"]\n[中文]\n");
    EXPECT_EQ(r.exit_code, 0u);
}

TEST(Process, ExitCodesAndSignals) {
    EXPECT_EQ(run_ok({test_tool("emit_bytes").string(), {"5"}, {}, {}}).exit_code, 5u);
    auto killed = run_ok({test_tool("emit_bytes").string(), {"0", "signal:9"}, {}, {}});
    EXPECT_EQ(killed.exit_code, 128u + 9u);
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // Far more than a pipe buffer on each stream, written alternately.
    auto r = run_ok({test_tool("emit_bytes").string(), {"0", "bulk:2000000"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes.size(), 2000000u);
    EXPECT_EQ(r.stderr_bytes.size(), 2000000u);
    EXPECT_EQ(r.stdout_bytes.find('e'), std::string::npos);
}

TEST(Process, StandardInputIsEmpty) {
    auto r = run_ok({"/bin/cat", {}, {}, {}});
    EXPECT_EQ(r.stdout_bytes, "");
    EXPECT_EQ(r.exit_code, 0u);
}

TEST(Process, EnvironmentAndDirectory) {
    test::TempDir dir;
    ProcessStart s{test_tool("echo_args").string(),
                   {},
                   {{"BRENVO_ECHO_ENV", "X_VAL"}, {"X_VAL", "v1"}, {"BRENVO_ECHO_CWD", "1"}},
                   dir.path().string()};
    auto r = run_ok(s);
    EXPECT_THAT(r.stdout_bytes, testing::HasSubstr("env=v1\n"));
    EXPECT_THAT(r.stdout_bytes, testing::HasSubstr("cwd=" + std::filesystem::canonical(dir.path()).string()));
    s.directory = (dir / "missing").string();
    EXPECT_EQ(start_error(s), oserr::kPathNotFound);
}

TEST(Process, ProgramResolution) {
    // Bare names come from PATH; paths are used as they are.
    EXPECT_EQ(run_ok({"true", {}, {}, {}}).exit_code, 0u);
    EXPECT_EQ(start_error({"/no/such/program", {}, {}, {}}), oserr::kFileNotFound);
    EXPECT_EQ(start_error({"no-such-program-brenvo", {}, {}, {}}), oserr::kFileNotFound);
    EXPECT_EQ(start_error({"/tmp", {}, {}, {}}), oserr::kAccessDenied);
    // Windows programs: missing here, and never replaced by this machine's
    // namesakes (ping, shutdown, ...).
    for (const char* name : {"powershell.exe", "reg.exe", "netsh", "ipconfig", "cmd", "PING.EXE", "shutdown",
                             "C:\\Windows\\System32\\reg.exe"})
        EXPECT_EQ(start_error({name, {}, {}, {}}), oserr::kFileNotFound) << name;
    EXPECT_EQ(std::get<OsError>(run_process({"reg.exe", {}, {}, {}})).text(),
              "系统找不到指定的文件。 (os error 2)");
}

TEST(Process, StandinsAnswerForWindowsPrograms) {
    std::vector<std::string> seen;
    register_program_standin("PowerShell.exe", [&](const std::vector<std::string>& args) {
        seen = args;
        return ProcessResult{"scripted", "", 3};
    });
    for (const char* name : {"powershell.exe", "POWERSHELL", "powershell", "C:\\Windows\\powershell.exe"}) {
        auto r = run_ok({name, {"-Command", "x"}, {}, {}});
        EXPECT_EQ(r.stdout_bytes, "scripted") << name;
        EXPECT_EQ(r.exit_code, 3u);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"-Command", "x"}));
    // A POSIX path is never a stand-in.
    EXPECT_EQ(start_error({"/usr/bin/powershell.exe", {}, {}, {}}), oserr::kFileNotFound);
    unregister_program_standin("powershell");
    EXPECT_EQ(start_error({"powershell.exe", {}, {}, {}}), oserr::kFileNotFound);

    register_program_standin_executable("reg.exe", test_tool("echo_args").string());
    EXPECT_EQ(run_ok({"REG", {"export", "HKCU\\x"}, {}, {}}).stdout_bytes, "[export]\n[HKCU\\x]\n");
    unregister_program_standin("reg.exe");
}

TEST(Process, InjectedStartFaults) {
    fail_next_process_starts_for_testing(oserr::kAccessDenied, 2);
    EXPECT_EQ(start_error({"true", {}, {}, {}}), oserr::kAccessDenied);
    auto detached = start_process_detached({"true", {}, {}, {}});
    ASSERT_TRUE(detached.has_value());
    EXPECT_EQ(detached->code, oserr::kAccessDenied);
    EXPECT_EQ(start_error({"true", {}, {}, {}}), 0);
}

TEST(Process, ElevatedFlagComesFromTheEnvironment) {
    ::unsetenv(kElevatedEnvName);
    EXPECT_FALSE(process_is_elevated());
    ::setenv(kElevatedEnvName, "1", 1);
    EXPECT_TRUE(process_is_elevated());
    ::setenv(kElevatedEnvName, "0", 1);
    EXPECT_FALSE(process_is_elevated());
    ::unsetenv(kElevatedEnvName);
}

TEST(Process, CurrentExecutablePath) {
    auto p = current_executable_path();
    ASSERT_TRUE(std::holds_alternative<std::string>(p));
    EXPECT_EQ(std::filesystem::path(std::get<std::string>(p)).filename(), "test_process");
}

}  // namespace
}  // namespace brenvo
