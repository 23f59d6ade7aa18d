#pragma once
// What the helper programs take from the system, in UTF-8 as the tests give
// it: their arguments, the environment, files by name, and raw standard
// streams. On Windows the narrow forms of these use the ANSI code page and
// text-mode streams turn "\n" into "\r\n", so the wide API is read instead.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

#ifdef _WIN32
inline std::string narrow(std::wstring_view w) {
    if (w.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring widen(std::string_view s) {
    if (s.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}
#endif

// The arguments after the program's name, as the child's parser reads the
// command line.
inline std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int n = 0;
    wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    for (int i = 1; wargv && i < n; ++i) out.push_back(narrow(wargv[i]));
    if (wargv) ::LocalFree(wargv);
    return out;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// The command line after the program's name as the child received it, before
// any parser has read it: the text after the first token (a quoted run up to
// the next quote, else up to the first blank or tab) and the blanks after it.
// Other systems pass no command line; there it is the arguments joined by
// blanks.
inline std::string raw_arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const std::wstring line = ::GetCommandLineW();
    std::size_t i = 0;
    if (!line.empty() && line[0] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        i = close == std::wstring::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    return narrow(std::wstring_view(line).substr(i));
#else
    std::string out;
    for (int i = 1; i < argc; ++i) out += (i > 1 ? " " : "") + std::string(argv[i]);
    return out;
#endif
}

inline std::optional<std::string> env(const char* name) {
#ifdef _WIN32
    if (const wchar_t* v = ::_wgetenv(widen(name).c_str())) return narrow(v);
#else
    if (const char* v = std::getenv(name)) return std::string(v);
#endif
    return std::nullopt;
}

inline FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
    return ::_wfopen(widen(path).c_str(), widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

inline std::optional<std::string> current_directory() {
#ifdef _WIN32
    wchar_t buf[32768];
    const DWORD n = ::GetCurrentDirectoryW(32768, buf);
    if (n == 0 || n >= 32768) return std::nullopt;
    return narrow(std::wstring_view(buf, n));
#else
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return std::nullopt;
    return std::string(buf);
#endif
}

// Standard input, output and error pass bytes unchanged.
inline void raw_streams() {
#ifdef _WIN32
    for (int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
#endif
}

// Everything to the descriptor (1 or 2); false when the stream is gone.
inline bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
#ifdef _WIN32
        const int n = ::_write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
#else
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Standard input to its end.
inline std::string read_stdin() {
    std::string out;
    char buf[65536];
    while (true) {
#ifdef _WIN32
        const int n = ::_read(0, buf, sizeof buf);
#else
        const auto n = ::read(0, buf, sizeof buf);
#endif
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace tool
