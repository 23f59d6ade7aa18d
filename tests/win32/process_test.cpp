// Child processes on Windows: the command line as the child's parser reads
// it, both pipes, exit codes, the environment block, the stand-in table and
// the shell's "runas". The test program is its own child: started with a
// first argument "--child:<mode>" it does that one thing and exits before
// any test runs.
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// Need the types of windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "platform/cmdline.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

constexpr std::size_t kBulkBytes = 1 << 20;

unsigned char out_byte(std::size_t i) {
    return static_cast<unsigned char>(i * 7 + 3);
}
unsigned char err_byte(std::size_t i) {
    return static_cast<unsigned char>(i * 13 + 1);
}

// The steps of 10 ms a wait for another process may take: a child to write
// its mark, a console to hand on a Ctrl+C. A start under Wine on a busy
// machine can take seconds; the bound only keeps a child that never answers
// from holding the run, and each wait ends as soon as its answer is there.
constexpr int kWaitSteps = 6000;

void write_all(HANDLE h, const std::string& s) {
    DWORD done = 0;
    ::WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &done, nullptr);
}

// The child's side. Runs from a static initialiser, before GoogleTest sees
// the arguments.
// Whether this process has a console (a hidden one counts).
std::string console_state() {
    HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "none";
    ::CloseHandle(h);
    return "console";
}

[[maybe_unused]] const bool g_is_child = [] {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2 || std::wcsncmp(argv[1], L"--child:", 8) != 0) return false;
    const std::wstring mode = argv[1] + 8;
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    UINT code = 0;
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i) write_all(out, "[" + win::narrow(argv[i]) + "]\n");
        wchar_t value[256];
        const DWORD n = ::GetEnvironmentVariableW(L"BRENVO_STANDIN_PROGRAM", value, 256);
        if (n > 0 && n < 256) write_all(out, "program=" + win::narrow(std::wstring(value, n)) + "\n");
    } else if (mode == L"bulk") {
        // Alternating chunks: a parent reading one pipe only would leave the
        // other full and this child blocked on it.
        constexpr std::size_t kChunk = 4096;
        for (std::size_t at = 0; at < kBulkBytes; at += kChunk) {
            std::string a(kChunk, '\0'), b(kChunk, '\0');
            for (std::size_t k = 0; k < kChunk; ++k) {
                a[k] = static_cast<char>(out_byte(at + k));
                b[k] = static_cast<char>(err_byte(at + k));
            }
            write_all(out, a);
            write_all(err, b);
        }
    } else if (mode == L"exit" && argc > 2) {
        code = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    } else if (mode == L"mark" && argc > 2) {
        // Proof of a start through the shell: a file the parent then reads.
        std::ofstream(stdfs::path(argv[2])) << (process_is_elevated() ? "elevated" : "not elevated");
    } else if (mode == L"cwd") {
        wchar_t dir[MAX_PATH];
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, dir);
        write_all(out, win::narrow(std::wstring(dir, n < MAX_PATH ? n : 0)));
    } else if (mode == L"handle" && argc > 2) {
        // Signals the parent's event, if that handle came along.
        const auto h =
            reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 0)));
        ::SetEvent(h);
    } else if (mode == L"arguments") {
        // What the program's main would take: UTF-8, whatever the code page.
        for (const std::string& a : process_arguments(0, nullptr)) write_all(out, "[" + a + "]");
    } else if (mode == L"console" && argc > 2) {
        std::ofstream(stdfs::path(argv[2])) << console_state();
    } else if (mode == L"console-owner" && argc > 2) {
        // Whether the console (if any) is that of the process whose id comes
        // as the argument, and whether it has a window; into the file argv[3]
        // when one is named, else to standard output.
        const DWORD parent = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
        DWORD ids[64];
        const DWORD n = ::GetConsoleProcessList(ids, 64);
        const bool shared = std::find(ids, ids + (n < 64 ? n : 64), parent) != ids + (n < 64 ? n : 64);
        const std::string state = console_state() + (shared ? " shared" : " own") +
                                  (::GetConsoleWindow() ? " window" : " windowless");
        if (argc > 3)
            std::ofstream(stdfs::path(argv[3])) << state;
        else
            write_all(out, state);
    } else if (mode == L"ctrl-c" && argc > 2) {
        // Whether a Ctrl+C on this process's console reaches its handler.
        static volatile LONG handled = 0;
        ::SetConsoleCtrlHandler(
            [](DWORD event) -> BOOL {
                if (event == CTRL_C_EVENT) ::InterlockedExchange(&handled, 1);
                return TRUE;
            },
            TRUE);
        std::string state = "no console";
        if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            for (int i = 0; i < kWaitSteps && !handled; ++i) ::Sleep(10);
            state = handled ? "handled" : "ignored";
        }
        std::ofstream(stdfs::path(argv[2])) << state;
    } else if (mode == L"start-hidden" && argc > 3) {
        // Starts this program again, hidden the way argv[2] names
        // ("detached" or "bounded"), to write into the file argv[3] whose
        // console it has; this process has the console of a captured run.
        const auto program = current_executable_path();
        const std::string self_path =
            std::holds_alternative<std::string>(program) ? std::get<std::string>(program) : "";
        const ProcessStart start{
            self_path,
            {"--child:console-owner", std::to_string(::GetCurrentProcessId()), win::narrow(argv[3])},
            {},
            {}};
        if (std::wcscmp(argv[2], L"bounded") == 0)
            code = start_process_bounded(start, std::chrono::seconds(60)).exit_code.value_or(1);
        else
            code = start_process_detached(start) ? 1 : 0;
    } else if (mode == L"stdin") {
        char c;
        DWORD got = 0;
        const BOOL ok = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr);
        write_all(out, ok && got == 0 ? "eof" : "data");
    }
    ::ExitProcess(code);
}();

std::string self() {
    auto p = current_executable_path();
    return std::holds_alternative<std::string>(p) ? std::get<std::string>(p) : std::string();
}

ProcessResult run_ok(const ProcessStart& start) {
    auto outcome = run_process(start);
    if (auto* err = std::get_if<OsError>(&outcome)) ADD_FAILURE() << "start failed: " << err->code;
    return std::get_if<ProcessResult>(&outcome) ? std::get<ProcessResult>(outcome) : ProcessResult{};
}

// The first line a child writes into `mark`, once it is there.
std::string read_mark(const stdfs::path& mark) {
    std::string text;
    for (int i = 0; i < kWaitSteps && text.empty(); ++i, ::Sleep(10)) std::getline(std::ifstream(mark), text);
    return text;
}

int start_error(const ProcessStart& start) {
    auto outcome = run_process(start);
    auto* err = std::get_if<OsError>(&outcome);
    return err ? err->code : 0;
}

std::string trim_line_end(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// A folder of this test program's own (copies of it may run side by side),
// left for the system's cleaning when a detached child still holds it.
stdfs::path temp_folder(const wchar_t* name) {
    wchar_t base[MAX_PATH + 1];
    EXPECT_GT(::GetTempPathW(MAX_PATH + 1, base), 0u);
    stdfs::path dir =
        stdfs::path(base) / (std::wstring(name) + L"-" + std::to_wstring(::GetCurrentProcessId()));
    std::error_code ec;
    stdfs::remove_all(dir, ec);
    stdfs::create_directories(dir);
    return dir;
}

// The arguments whose quoting the Windows rules decide.
const std::vector<std::string> kQuotingCases = {
    "plain",
    "",
    "two words",
    "tab\there",
    "a\"b",
    "\"quoted\"",
    "trailing\\",
    "trailing space\\",
    "\\\\server\\share\\",
    "back\\\\\"slash",
    "\\\"",
    "\xe4\xb8\xad\xe6\x96\x87 \xe8\xb7\xaf\xe5\xbe\x84",  // 中文 路径
};

TEST(WindowsProcess, ArgumentsReachTheChildParserUnchanged) {
    std::vector<std::string> args = {"--child:args"};
    args.insert(args.end(), kQuotingCases.begin(), kQuotingCases.end());
    std::string expected;
    for (const auto& a : kQuotingCases) expected += "[" + a + "]\n";
    const auto r = run_ok({self(), args, {}, {}});
    EXPECT_EQ(r.stdout_bytes, expected);
    EXPECT_EQ(r.exit_code, 0u);
}

TEST(WindowsProcess, CmdEchoShowsTheRawCommandLine) {
    // echo prints its command line as it arrived; splitting that text again
    // must give every argument back. (cmd's own metacharacters are left out,
    // and cmd writes in the console's code page, so only ASCII is compared.)
    for (const auto& arg : kQuotingCases) {
        if (arg.empty() || static_cast<unsigned char>(arg[0]) >= 0x80) continue;
        const auto r = run_ok({"cmd", {"/c", "echo", arg, "end"}, {}, {}});
        EXPECT_EQ(r.exit_code, 0u) << arg;
        const std::string line = trim_line_end(r.stdout_bytes);
        EXPECT_EQ(line, quote_windows_argument(arg) + " end") << arg;
        EXPECT_EQ(split_windows_arguments(line), (std::vector<std::string>{arg, "end"})) << arg;
    }
}

TEST(WindowsProcess, BothPipesFillWithoutDeadlock) {
    const auto r = run_ok({self(), {"--child:bulk"}, {}, {}});
    ASSERT_EQ(r.stdout_bytes.size(), kBulkBytes);
    ASSERT_EQ(r.stderr_bytes.size(), kBulkBytes);
    std::size_t bad_out = 0, bad_err = 0;
    for (std::size_t i = 0; i < kBulkBytes; ++i) {
        bad_out += static_cast<unsigned char>(r.stdout_bytes[i]) != out_byte(i);
        bad_err += static_cast<unsigned char>(r.stderr_bytes[i]) != err_byte(i);
    }
    EXPECT_EQ(bad_out, 0u);
    EXPECT_EQ(bad_err, 0u);
}

TEST(WindowsProcess, ExitCodesArriveWhole) {
    for (std::uint32_t code : {0u, 1u, 259u, 0xC0000005u, 0xFFFFFFFFu}) {
        const auto r = run_ok({self(), {"--child:exit", std::to_string(code)}, {}, {}});
        EXPECT_EQ(r.exit_code, code);
    }
    EXPECT_EQ(run_ok({"cmd", {"/c", "exit", "7"}, {}, {}}).exit_code, 7u);
}

TEST(WindowsProcess, StandardInputReadsEndOfFile) {
    EXPECT_EQ(run_ok({self(), {"--child:stdin"}, {}, {}}).stdout_bytes, "eof");
}

TEST(WindowsProcess, ChildInheritsOnlyItsStandardHandles) {
    // Another start on another thread holds inheritable pipe ends for a
    // moment; a child that took them would keep that start's pipes open.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE inheritable = ::CreateEventW(&sa, TRUE, FALSE, nullptr);
    ASSERT_NE(inheritable, nullptr);
    const auto value = std::to_string(reinterpret_cast<std::uintptr_t>(inheritable));
    EXPECT_EQ(run_ok({self(), {"--child:handle", value}, {}, {}}).exit_code, 0u);
    EXPECT_EQ(::WaitForSingleObject(inheritable, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::CloseHandle(inheritable);
}

TEST(WindowsProcess, StartFailuresAreTheSystemsCodes) {
    EXPECT_EQ(start_error({"brenvo-no-such-program", {}, {}, {}}), oserr::kFileNotFound);
    // Windows names the missing folder (3); Wine reports the file (2).
    EXPECT_THAT(start_error({"C:\\brenvo-no-such-folder\\x.exe", {}, {}, {}}),
                testing::AnyOf(oserr::kFileNotFound, oserr::kPathNotFound));
    EXPECT_EQ(start_error({"", {}, {}, {}}), oserr::kFileNotFound);
    // A working folder that does not exist: the system refuses it by name.
    EXPECT_EQ(start_error({"cmd", {"/c", "exit"}, {}, "C:\\brenvo-no-such-folder"}), ERROR_DIRECTORY);
}

TEST(WindowsProcess, EnvironmentAndDirectoryReachTheChild) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"BRENVO_CASE_TEST", L"old"));
    const stdfs::path dir = temp_folder(L"brenvo-\u5de5\u4f5c");  // brenvo-工作
    const auto r = run_ok({"cmd",
                           {"/c", "set", "BRENVO_"},
                           {{"brenvo_case_test", "new"}, {"BRENVO_ADDED", "added"}},
                           win::path_to_utf8(dir)});
    ::SetEnvironmentVariableW(L"BRENVO_CASE_TEST", nullptr);
    // Names compare without case: the old entry is replaced, not doubled.
    EXPECT_THAT(r.stdout_bytes, testing::HasSubstr("brenvo_case_test=new"));
    EXPECT_THAT(r.stdout_bytes, testing::Not(testing::HasSubstr("=old")));
    EXPECT_THAT(r.stdout_bytes, testing::HasSubstr("BRENVO_ADDED=added"));
    const auto cwd = run_ok({self(), {"--child:cwd"}, {}, win::path_to_utf8(dir)});
    EXPECT_EQ(win::path_from_utf8(cwd.stdout_bytes), dir);
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

TEST(WindowsProcess, StandinsAnswerBeforeTheSystem) {
    std::vector<std::string> seen;
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        seen = args;
        return ProcessResult{"scripted", "", 3};
    });
    const auto r = run_ok({"C:\\Windows\\System32\\REG.EXE", {"export", "HKCU\\x"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes, "scripted");
    EXPECT_EQ(r.exit_code, 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"export", "HKCU\\x"}));
    unregister_program_standin("reg");

    // An executable stand-in is started with its own Windows path, which
    // names no stand-in, and is told which program it replaces.
    register_program_standin_executable("netsh", self());
    const auto e = run_ok({"netsh.exe", {"--child:args", "a b"}, {}, {}});
    EXPECT_EQ(e.stdout_bytes, "[a b]\nprogram=netsh.exe\n");
    unregister_program_standin("netsh");

    fail_next_process_starts_for_testing(oserr::kAccessDenied, 1);
    EXPECT_EQ(start_error({"cmd", {"/c", "exit"}, {}, {}}), oserr::kAccessDenied);
    EXPECT_EQ(start_error({"cmd", {"/c", "exit"}, {}, {}}), 0);
}

TEST(WindowsProcess, DetachedStartRunsWithoutWaiting) {
    const stdfs::path dir = temp_folder(L"brenvo-detached");
    const stdfs::path mark = dir / L"mark.txt";
    ASSERT_FALSE(start_process_detached({self(), {"--child:mark", win::path_to_utf8(mark)}, {}, {}}));
    EXPECT_FALSE(read_mark(mark).empty());
    const auto missing = start_process_detached({"brenvo-no-such-program", {}, {}, {}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, oserr::kFileNotFound);
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

TEST(WindowsProcess, DetachedConsoleChildGetsAWindowlessConsoleUnlessAskedOtherwise) {
    // A hidden start gives a console program a console of its own without a
    // window, whether or not its parent has one, and Ctrl+C on it reaches
    // the program; with no creation flags it has what its parent has (this
    // test program's console, or none).
    const stdfs::path dir = temp_folder(L"brenvo-console");
    const auto child_state = [&](bool no_window, const std::string& mode, std::vector<std::string> args) {
        const stdfs::path mark = dir / (mode + (no_window ? "-hidden.txt" : "-plain.txt"));
        args.insert(args.begin(), "--child:" + mode);
        args.push_back(win::path_to_utf8(mark));
        ProcessStart start{self(), args, {}, {}};
        start.no_window = no_window;
        EXPECT_FALSE(start_process_detached(start));
        return read_mark(mark);
    };
    const std::string me = std::to_string(::GetCurrentProcessId());
    EXPECT_EQ(child_state(true, "console-owner", {me}), "console own windowless");
    EXPECT_EQ(child_state(true, "ctrl-c", {}), "handled");
    EXPECT_EQ(child_state(false, "console", {}), console_state());
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

TEST(WindowsProcess, CapturedStartGetsAWindowlessConsoleOfItsOwn) {
    // A captured run (PowerShell, cmd, reg, netsh) is started with
    // CREATE_NO_WINDOW: a console of its own with no window, never the
    // parent's console nor a new one that opens a window.
    const std::vector<std::string> args = {"--child:console-owner", std::to_string(::GetCurrentProcessId())};
    EXPECT_EQ(run_ok({self(), args, {}, {}}).stdout_bytes, "console own windowless");
}

TEST(WindowsProcess, HiddenStartsGiveAWindowlessConsoleOfTheirOwnEvenFromAProcessWithOne) {
    // A detached or a bounded start gives a console program a windowless
    // console of its own, even from a process that has one, which a plain
    // start would hand on. Under Wine this test program has none to hand on,
    // so the starts are made by a child of a captured run, which has a
    // console of its own.
    const stdfs::path dir = temp_folder(L"brenvo-console-hidden");
    for (const char* how : {"detached", "bounded"}) {
        SCOPED_TRACE(how);
        const stdfs::path mark = dir / (std::string(how) + ".txt");
        EXPECT_EQ(run_ok({self(), {"--child:start-hidden", how, win::path_to_utf8(mark)}, {}, {}}).exit_code,
                  0u);
        EXPECT_EQ(read_mark(mark), "console own windowless");
    }
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

TEST(WindowsProcess, ProgramArgumentsComeAsUtf8FromTheWideCommandLine) {
    const auto r = run_ok({self(), {"--child:arguments", "清理 文件", "a\"b", "", "C:\\目录\\"}, {}, {}});
    EXPECT_EQ(r.stdout_bytes, "[--child:arguments][清理 文件][a\"b][][C:\\目录\\]");
}

TEST(WindowsProcess, ExecutablePathAndElevation) {
    wchar_t raw[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, raw, MAX_PATH), 0u);
    EXPECT_EQ(win::path_from_utf8(self()), stdfs::path(raw));
    EXPECT_EQ(win::path_from_utf8(self()).filename(), L"win_tests.exe");
    // An administrator's token counts as elevated only when it is the full one.
    EXPECT_EQ(process_is_elevated(), ::IsUserAnAdmin() != FALSE);
}

TEST(WindowsShell, RunasStartsTheProgramOrReportsWhy) {
    const stdfs::path dir = temp_folder(L"brenvo-runas");
    const stdfs::path mark = dir / L"mark.txt";
    const std::string params = "--child:mark " + quote_windows_argument(win::path_to_utf8(mark));
    const auto r = shell().execute("runas", self(), params, {}, kSwHide);
    ASSERT_TRUE(r.ok()) << r.value << " " << r.last_error;
    const std::string elevated = read_mark(mark);
    ASSERT_FALSE(elevated.empty());
    std::printf("runas started the program: %s\n", elevated.c_str());

    // A declined consent never reaches the system.
    set_elevation_consent_for_testing([](const std::string&, const std::string&) { return false; });
    const auto declined = shell().execute("runas", self(), params, {}, kSwHide);
    set_elevation_consent_for_testing(nullptr);
    EXPECT_FALSE(declined.ok());
    EXPECT_EQ(declined.last_error, static_cast<std::uint32_t>(oserr::kCancelled));

    const auto missing = shell().execute("open", "C:\\brenvo-no-such-file.exe", {}, {}, kSwHide);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.last_error, static_cast<std::uint32_t>(oserr::kFileNotFound));
    EXPECT_EQ(missing.value, 2);
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

}  // namespace
}  // namespace brenvo
