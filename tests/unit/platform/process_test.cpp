#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "support.h"

namespace brenvo {
namespace {

// A helper program of the test tree, as the text a start names it by.
std::string tool(const std::string& name) {
    return path_to_utf8(test::test_tool(name));
}

#ifdef _WIN32
constexpr const char* kMissingProgramPath = "C:\\brenvo-no-such\\program.exe";
// The system refuses a working folder that does not exist by its own code.
constexpr int kMissingDirectoryError = 267;  // ERROR_DIRECTORY
#else
constexpr const char* kMissingProgramPath = "/no/such/program";
constexpr int kMissingDirectoryError = oserr::kPathNotFound;
#endif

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
    auto r = run_ok({tool("echo_args"), {"", "a b", "\"q\"", "中文"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes, "[]\n[a b]\n[\"q\"]\n[中文]\n");
    EXPECT_EQ(r.exit_code, 0u);
}

TEST(Process, ExitCodes) {
    EXPECT_EQ(run_ok({tool("emit_bytes"), {"5"}, {}, {}}).exit_code, 5u);
#ifdef _WIN32
    // All 32 bits, as a crashed child reports them.
    EXPECT_EQ(run_ok({tool("emit_bytes"), {"3221225477"}, {}, {}}).exit_code, 0xC0000005u);
#endif
}

TEST(Process, ChildKilledBySignal) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals: a killed child ends with the code its killer chose";
#endif
    auto killed = run_ok({tool("emit_bytes"), {"0", "signal:9"}, {}, {}});
    EXPECT_EQ(killed.exit_code, 128u + 9u);
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // Far more than a pipe buffer on each stream, written alternately.
    auto r = run_ok({tool("emit_bytes"), {"0", "bulk:2000000"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes.size(), 2000000u);
    EXPECT_EQ(r.stderr_bytes.size(), 2000000u);
    EXPECT_EQ(r.stdout_bytes.find('e'), std::string::npos);
}

TEST(Process, StandardInputIsEmpty) {
    // The fake program reads its input to the end before it logs the call.
    test::TempDir dir;
    const std::filesystem::path log = dir / "calls.jsonl";
    auto r = run_ok({tool("fake_program"), {}, {{"BRENVO_FAKE_LOG", path_to_utf8(log)}}, {}});
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_THAT(test::read_file(log), testing::HasSubstr("\"stdin\":\"\"}"));
}

TEST(Process, EnvironmentAndDirectory) {
    test::TempDir dir;
    ProcessStart s{tool("echo_args"),
                   {},
                   {{"BRENVO_ECHO_ENV", "X_VAL"}, {"X_VAL", "v1"}, {"BRENVO_ECHO_CWD", "1"}},
                   path_to_utf8(dir.path())};
    auto r = run_ok(s);
    EXPECT_THAT(r.stdout_bytes, testing::HasSubstr("env=v1\n"));
    EXPECT_THAT(r.stdout_bytes,
                testing::HasSubstr("cwd=" + path_to_utf8(std::filesystem::canonical(dir.path()))));
    s.directory = path_to_utf8(dir / "missing");
    EXPECT_EQ(start_error(s), kMissingDirectoryError);
}

TEST(Process, MissingProgramsFailToStart) {
    EXPECT_EQ(start_error({kMissingProgramPath, {}, {}, {}}), oserr::kFileNotFound);
    EXPECT_EQ(start_error({"no-such-program-brenvo", {}, {}, {}}), oserr::kFileNotFound);
    EXPECT_EQ(std::get<OsError>(run_process({"no-such-program-brenvo", {}, {}, {}})).text(),
              os_error_text(oserr::kFileNotFound));
}

TEST(Process, ProgramResolution) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows programs are this system's own; tests/win32/process_test.cpp resolves them";
#endif
    // Bare names come from PATH; paths are used as they are.
    EXPECT_EQ(run_ok({"true", {}, {}, {}}).exit_code, 0u);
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
    EXPECT_FALSE(has_program_standin("powershell.exe"));
#ifndef _WIN32
    EXPECT_EQ(start_error({"powershell.exe", {}, {}, {}}), oserr::kFileNotFound);
#endif

    register_program_standin_executable("reg.exe", tool("echo_args"));
    EXPECT_EQ(run_ok({"REG", {"export", "HKCU\\x"}, {}, {}}).stdout_bytes, "[export]\n[HKCU\\x]\n");
    unregister_program_standin("reg.exe");
}

TEST(Process, InjectedStartFaults) {
    const ProcessStart start{tool("emit_bytes"), {"0"}, {}, {}};
    fail_next_process_starts_for_testing(oserr::kAccessDenied, 2);
    EXPECT_EQ(start_error(start), oserr::kAccessDenied);
    auto detached = start_process_detached(start);
    ASSERT_TRUE(detached.has_value());
    EXPECT_EQ(detached->code, oserr::kAccessDenied);
    EXPECT_EQ(start_error(start), 0);
}

TEST(Process, ElevatedFlagComesFromTheEnvironment) {
#ifdef _WIN32
    GTEST_SKIP() << "elevation is the process token's on Windows; tests/win32/process_test.cpp reads it";
#else
    ::unsetenv(kElevatedEnvName);
    EXPECT_FALSE(process_is_elevated());
    ::setenv(kElevatedEnvName, "1", 1);
    EXPECT_TRUE(process_is_elevated());
    ::setenv(kElevatedEnvName, "0", 1);
    EXPECT_FALSE(process_is_elevated());
    ::unsetenv(kElevatedEnvName);
#endif
}

TEST(Process, CurrentExecutablePath) {
    auto p = current_executable_path();
    ASSERT_TRUE(std::holds_alternative<std::string>(p));
#ifdef _WIN32
    EXPECT_EQ(path_from_utf8(std::get<std::string>(p)).filename(), "unit_tests.exe");
#else
    EXPECT_EQ(std::filesystem::path(std::get<std::string>(p)).filename(), "unit_tests");
#endif
}

}  // namespace
}  // namespace brenvo
