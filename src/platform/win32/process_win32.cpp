// Child processes with the Windows API: hidden, the command line built with
// the quoting the child's parser reverses, standard input from NUL, and both
// output pipes drained at once so a child that fills one never blocks.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>

#include "platform/cmdline.h"
#include "platform/process.h"
#include "platform/process_native.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

using win::last_error;

struct ScopedHandle {
    HANDLE h = nullptr;
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { reset(); }
    void reset() {
        if (h) ::CloseHandle(h);
        h = nullptr;
    }
};

// Environment names compare without regard to case, in the ordinal order the
// system sorts its blocks by.
int compare_names(std::wstring_view a, std::wstring_view b) {
    int r = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                   TRUE);
    return r - CSTR_EQUAL;
}

std::wstring_view entry_name(std::wstring_view entry) {
    // "=C:=C:\x" names the drive's current folder: its name starts with '='.
    std::size_t eq = entry.find(L'=', 1);
    return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

// A copy of our environment block with `extra` added or replacing the
// entries of the same name, sorted as the system keeps blocks.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) entries.emplace_back(p);
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : extra) {
        std::wstring wname = win::widen(name);
        std::erase_if(entries,
                      [&](const std::wstring& e) { return compare_names(entry_name(e), wname) == 0; });
        entries.push_back(wname + L"=" + win::widen(value));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_names(entry_name(a), entry_name(b)) < 0;
    });
    std::wstring out;
    for (const auto& e : entries) {
        out += e;
        out.push_back(L'\0');
    }
    // An empty block still ends with two terminators.
    if (entries.empty()) out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

// The read end stays ours; the write end is the only one the child gets.
std::optional<OsError> make_pipe(ScopedHandle& read_end, ScopedHandle& write_end) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &sa, 0)) return last_error();
    read_end.h = r;
    write_end.h = w;
    if (!::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0)) return last_error();
    return std::nullopt;
}

// Passes exactly the given handles to the child, so that a start on another
// thread never hands its pipes to this child (which would keep them open
// until this child ends).
class InheritedHandles {
public:
    bool set(HANDLE* handles, std::size_t count) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<char[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
        list_ = list;
        return ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                           count * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }
    ~InheritedHandles() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }

private:
    std::unique_ptr<char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

struct Launch {
    std::wstring command_line;
    std::wstring environment;  // empty: inherit ours
    std::wstring directory;
};

Launch prepare(const ProcessStart& start) {
    Launch l;
    if (start.raw_arguments) {
        // The rest goes as given: requoting it would change what the child reads.
        std::string line = build_windows_command_line(start.program, {});
        if (!start.raw_arguments->empty()) line += " " + *start.raw_arguments;
        l.command_line = win::widen(line);
    } else {
        l.command_line = win::widen(build_windows_command_line(start.program, start.args));
    }
    if (!start.extra_env.empty()) l.environment = environment_block(start.extra_env);
    l.directory = win::widen(start.directory);
    return l;
}

std::variant<PROCESS_INFORMATION, OsError> create(Launch& l, DWORD flags, STARTUPINFOW* si, BOOL inherit) {
    PROCESS_INFORMATION pi{};
    if (!l.environment.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
    // The command line is passed raw: the program is its first token, looked
    // up the way the system looks up a command.
    if (!::CreateProcessW(nullptr, l.command_line.data(), nullptr, nullptr, inherit, flags,
                          l.environment.empty() ? nullptr : l.environment.data(),
                          l.directory.empty() ? nullptr : l.directory.c_str(), si, &pi))
        return last_error();
    return pi;
}

// A hidden start gives a console program a console of its own without a
// window. Everything it starts in turn shares that console, so the console
// programs of an uninstaller (cmd running its script, reg, taskkill) open no
// window either, which they would with no console to inherit; and, in a
// process group of the console's usual kind, Ctrl+C reaches it. A program
// that is not a console program is not affected.
DWORD hidden_start_flags(const ProcessStart& start) {
    return start.no_window ? CREATE_NO_WINDOW : 0;
}

void drain(HANDLE pipe, std::string& sink) {
    char buf[65536];
    DWORD got = 0;
    // Ends with ERROR_BROKEN_PIPE once the child (and every copy of the
    // write end) is gone. A read of nothing is the child's write of nothing,
    // not the end: stopping there left the rest unread, and a child with more
    // than the pipe holds still to write then waited for ever.
    while (::ReadFile(pipe, buf, sizeof buf, &got, nullptr))
        if (got > 0) sink.append(buf, got);
}

}  // namespace

namespace native_process {

ProcessOutcome run(const ProcessStart& start) {
    if (start.program.empty()) return OsError{oserr::kFileNotFound};
    Launch launch = prepare(start);

    ScopedHandle out_read, out_write, err_read, err_write;
    if (auto e = make_pipe(out_read, out_write)) return *e;
    if (auto e = make_pipe(err_read, err_write)) return *e;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    ScopedHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                   OPEN_EXISTING, 0, nullptr));
    if (!nul.h) return last_error();

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.h;
    si.StartupInfo.hStdOutput = out_write.h;
    si.StartupInfo.hStdError = err_write.h;
    HANDLE inherited[] = {nul.h, out_write.h, err_write.h};
    InheritedHandles list;
    DWORD flags = CREATE_NO_WINDOW;
    if (list.set(inherited, 3)) {
        si.lpAttributeList = list.get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else {
        si.StartupInfo.cb = sizeof si.StartupInfo;
    }
    auto created = create(launch, flags, &si.StartupInfo, TRUE);
    // Our copies of the child's ends go at once: the pipes close when the
    // child's do.
    out_write.reset();
    err_write.reset();
    nul.reset();
    if (auto* err = std::get_if<OsError>(&created)) return *err;
    PROCESS_INFORMATION pi = std::get<PROCESS_INFORMATION>(created);
    ScopedHandle process(pi.hProcess), thread(pi.hThread);

    ProcessResult result;
    std::thread err_reader;
    try {
        err_reader = std::thread([&] { drain(err_read.h, result.stderr_bytes); });
    } catch (const std::system_error&) {
        // No second thread: read the two pipes in turns, never blocking on
        // one that has nothing.
        for (bool open_out = true, open_err = true; open_out || open_err;) {
            bool moved = false;
            for (auto [pipe, sink, open] : {std::tuple{out_read.h, &result.stdout_bytes, &open_out},
                                            std::tuple{err_read.h, &result.stderr_bytes, &open_err}}) {
                if (!*open) continue;
                DWORD avail = 0;
                if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) {
                    *open = false;
                    continue;
                }
                if (avail == 0) continue;
                std::string chunk(avail, '\0');
                DWORD got = 0;
                if (!::ReadFile(pipe, chunk.data(), avail, &got, nullptr)) {
                    *open = false;
                    continue;
                }
                sink->append(chunk.data(), got);
                moved = true;
            }
            if (!moved) ::Sleep(1);
        }
    }
    drain(out_read.h, result.stdout_bytes);
    if (err_reader.joinable()) err_reader.join();

    ::WaitForSingleObject(process.h, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.h, &code)) code = 1;
    result.exit_code = code;
    return result;
}

std::optional<OsError> start_detached(const ProcessStart& start) {
    if (start.program.empty()) return OsError{oserr::kFileNotFound};
    Launch launch = prepare(start);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    auto created = create(launch, hidden_start_flags(start), &si, FALSE);
    if (auto* err = std::get_if<OsError>(&created)) return *err;
    PROCESS_INFORMATION pi = std::get<PROCESS_INFORMATION>(created);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return std::nullopt;
}

BoundedRun start_bounded(const ProcessStart& start, std::chrono::milliseconds bound) {
    if (start.program.empty()) return BoundedRun{OsError{oserr::kFileNotFound}, std::nullopt};
    Launch launch = prepare(start);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    auto created = create(launch, hidden_start_flags(start), &si, FALSE);
    if (auto* err = std::get_if<OsError>(&created)) return BoundedRun{*err, std::nullopt};
    PROCESS_INFORMATION pi = std::get<PROCESS_INFORMATION>(created);
    ::CloseHandle(pi.hThread);
    ScopedHandle process(pi.hProcess);
    BoundedRun run;
    DWORD code = 0;
    if (::WaitForSingleObject(pi.hProcess, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(pi.hProcess, &code))
        run.exit_code = code;
    return run;
}

}  // namespace native_process

bool process_is_elevated() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    ScopedHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
    return elevation.TokenIsElevated != 0;
}

std::variant<std::string, OsError> current_executable_path() {
    // Long paths: grow until the name fits (GetModuleFileNameW truncates and
    // reports the buffer's size when it does not).
    std::wstring buf(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return last_error();
        if (n < buf.size()) {
            buf.resize(n);
            return win::narrow(buf);
        }
        if (buf.size() >= 32768) return OsError{ERROR_INSUFFICIENT_BUFFER};
        buf.resize(buf.size() * 2);
    }
}

std::string system_program_path(std::string_view file_name) {
    std::wstring folder(MAX_PATH, L'\0');
    UINT n = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (n >= folder.size()) {
        folder.resize(n);
        n = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    // It fails only on a broken system; the standard folder is still no
    // name for the search path to resolve.
    if (n == 0 || n >= folder.size()) return "C:\\Windows\\System32\\" + std::string(file_name);
    folder.resize(n);
    return win::narrow(folder) + "\\" + std::string(file_name);
}

std::vector<std::string> process_arguments(int, char**) {
    std::vector<std::string> args = split_windows_command_line(win::narrow(::GetCommandLineW()));
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace brenvo
