// A copy killed at any step leaves nothing behind: its temporary file goes
// with the process, whether it is the one the system removes with its handle
// (given its second name once complete) or, where a file system has no second
// names, the named one marked for removal until complete. The test program is
// its own child: started with "--copy-child" it copies one file, killing
// itself at the step its arguments name, and exits before any test runs.
#include <gtest/gtest.h>
#include <windows.h>
// Need the types of windows.h.
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <variant>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32/wide.h"
#include "win32/win_support.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

constexpr UINT kCopyKilled = 9;

// The child's side: --copy-child <from> <to> <step> <named|unnamed>.
[[maybe_unused]] const bool g_copy_child = [] {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 6 || std::wcscmp(argv[1], L"--copy-child") != 0) return false;
    const stdfs::path from = argv[2], to = argv[3];
    const int step = static_cast<int>(std::wcstol(argv[4], nullptr, 10));
    fs::FsFaults faults;
    faults.no_unnamed_temporaries = std::wcscmp(argv[5], L"named") == 0;
    fs::set_fs_faults_for_testing(&faults);
    fs::set_fs_step_hook_for_testing([step](fs::FsStep at, std::string_view) {
        if (static_cast<int>(at) == step) ::TerminateProcess(::GetCurrentProcess(), kCopyKilled);
    });
    const fs::ParentDir dir(from);
    const bool copied = !dir.error() && !fs::copy_file_no_replace(dir.entry(), to);
    ::ExitProcess(copied ? 0 : 1);
}();

std::string this_program() {
    const auto p = current_executable_path();
    return std::holds_alternative<std::string>(p) ? std::get<std::string>(p) : std::string();
}

TEST(WindowsCopyKill, AKilledCopyLeavesNoTemporaryAndNoPartialFile) {
    const test::WinTempDir tmp("brenvo-copy-kill");
    const stdfs::path src = tmp.path() / L"\u6e90.bin";  // 源
    // More than one block of the copy, so that it is killed half written.
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    test::raw_write(src, bytes);
    const struct {
        const char* what;
        fs::FsStep at;
    } steps[] = {
        {"opened", fs::FsStep::CopyOpened},
        {"half written", fs::FsStep::CopyWriting},
        {"complete, not yet named", fs::FsStep::CopyComplete},
    };
    for (const char* mode : {"unnamed", "named"}) {
        int round = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(mode) + ": " + step.what);
            const stdfs::path out = tmp.path() / (std::string(mode) + std::to_string(++round));
            stdfs::create_directories(out);
            const auto run = run_process({this_program(),
                                          {"--copy-child", win::path_to_utf8(src),
                                           win::path_to_utf8(out / L"\u526f\u672c.bin"),  // 副本
                                           std::to_string(static_cast<int>(step.at)), mode},
                                          {},
                                          {}});
            ASSERT_TRUE(std::holds_alternative<ProcessResult>(run));
            EXPECT_EQ(std::get<ProcessResult>(run).exit_code, kCopyKilled);
            EXPECT_EQ(test::raw_names(out), std::vector<std::string>{}) << "left behind";
            EXPECT_EQ(test::raw_read(src), bytes);
        }
        // Not killed: the copy is complete under its name, and alone.
        const stdfs::path out = tmp.path() / (std::string(mode) + "-whole");
        stdfs::create_directories(out);
        const auto run = run_process({this_program(),
                                      {"--copy-child", win::path_to_utf8(src),
                                       win::path_to_utf8(out / L"\u526f\u672c.bin"), "-1", mode},
                                      {},
                                      {}});
        ASSERT_TRUE(std::holds_alternative<ProcessResult>(run));
        EXPECT_EQ(std::get<ProcessResult>(run).exit_code, 0u);
        EXPECT_EQ(test::raw_names(out), std::vector<std::string>{"\xe5\x89\xaf\xe6\x9c\xac.bin"});
        EXPECT_EQ(test::raw_read(out / L"\u526f\u672c.bin"), bytes);
    }
}

}  // namespace
}  // namespace brenvo
