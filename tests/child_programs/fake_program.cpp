// A stand-in for any Windows program (powershell.exe, cmd, explorer.exe,
// control.exe, taskmgr.exe, mmc.exe, rundll32.exe, netsh, ...): it records how
// it was called and answers as a rules file says. Tests register it with
// tests/fakes/fake_program.h, which writes the rules and reads the log.
//
// Environment
//   BRENVO_STANDIN_PROGRAM  the program as the caller named it ("cmd",
//                           "C:\Windows\System32\pnputil.exe"); set by the
//                           stand-in registration. Without it: argv[0].
//   BRENVO_FAKE_LOG         file the call is appended to (no log when unset)
//   BRENVO_FAKE_RULES       the rules file (no rules when unset or missing)
//
// The log: one JSON object per call and line, appended under an exclusive
// lock so that parallel calls never interleave:
//   {"program":"cmd","args":["/C","chcp 65001 >nul & ipconfig /flushdns"],"stdin":""}
// Bytes that are not UTF-8 are written as U+FFFD. Standard input is read to
// its end before anything else (the command runner gives an empty one).
//
// The rules file: a JSON array of rules; the first rule that matches answers.
//   [
//     {"program": "powershell.exe",       name compared as the stand-ins are:
//                                         case-insensitive, last path component,
//                                         ".exe" optional; "*" or absent: any
//      "match": "Get-NetAdapter",         substring of the LAST argument
//                                         (case-sensitive); "" or absent: any
//      "stdout": "/abs/path/out.bin",     file whose bytes go to standard output
//      "stderr": "/abs/path/err.bin",     file whose bytes go to standard error
//      "exit_code": 0,                    0..255 (default 0)
//      "delay_ms": 0}                     wait before answering (default 0)
//   ]
// Output files are copied byte for byte, so UTF-16 with or without a BOM and
// invalid UTF-8 are written exactly. No matching rule: no output, exit code 0.
// A rules file that cannot be parsed, or an output file that cannot be read,
// is a test fault: a message on standard error and exit code 97.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tool_text.h"

namespace {

constexpr int kTestFault = 97;

std::string env_or_empty(const char* name) {
    return tool::env(name).value_or("");
}

// "C:\Windows\System32\REG.EXE" and "reg" both give "reg".
std::string program_key(std::string name) {
    auto cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

bool read_all(const std::string& path, std::string& out) {
    FILE* f = tool::open_file(path, "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void write_all(int fd, const std::string& bytes) {
    tool::write_all(fd, bytes);
}

[[noreturn]] void fault(const std::string& message) {
    write_all(2, "fake_program: " + message + "\n");
    std::exit(kTestFault);
}

void append_log(const std::string& path, const std::string& line) {
#ifdef _WIN32
    // Appends land at the end whoever else writes; the lock keeps a line whole.
    HANDLE h = ::CreateFileW(tool::widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fault("cannot open the log " + path);
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        fault("cannot lock the log " + path + ": error " + std::to_string(::GetLastError()));
    DWORD written = 0;
    if (!::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size())
        fault("cannot append to the log " + path + ": error " + std::to_string(::GetLastError()));
    ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(h);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) fault("cannot open the log " + path);
    if (::flock(fd, LOCK_EX) != 0) fault("cannot lock the log " + path);
    if (!tool::write_all(fd, line)) fault("cannot append to the log " + path);
    ::flock(fd, LOCK_UN);
    ::close(fd);
#endif
}

bool rule_matches(const nlohmann::json& rule, const std::string& program, const std::string& last_arg) {
    std::string wanted = rule.value("program", std::string("*"));
    if (wanted != "*" && program_key(wanted) != program_key(program)) return false;
    std::string match = rule.value("match", std::string());
    return match.empty() || last_arg.find(match) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    tool::raw_streams();
    std::string program = env_or_empty("BRENVO_STANDIN_PROGRAM");
    if (program.empty()) program = argv[0];
    const std::vector<std::string> args = tool::arguments(argc, argv);
    const std::string input = tool::read_stdin();

    std::string log = env_or_empty("BRENVO_FAKE_LOG");
    if (!log.empty()) {
        nlohmann::ordered_json call;
        call["program"] = program;
        call["args"] = args;
        call["stdin"] = input;
        append_log(log, call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }

    std::string rules_path = env_or_empty("BRENVO_FAKE_RULES");
    std::string rules_text;
    if (rules_path.empty() || !read_all(rules_path, rules_text)) return 0;
    nlohmann::json rules;
    try {
        rules = nlohmann::json::parse(rules_text);
    } catch (const std::exception& e) {
        fault(std::string("rules file: ") + e.what());
    }
    if (!rules.is_array()) fault("rules file: not an array");

    const std::string last_arg = args.empty() ? std::string() : args.back();
    for (const auto& rule : rules) {
        if (!rule.is_object() || !rule_matches(rule, program, last_arg)) continue;
        std::string out, err;
        std::string out_path = rule.value("stdout", std::string());
        std::string err_path = rule.value("stderr", std::string());
        if (!out_path.empty() && !read_all(out_path, out)) fault("cannot read " + out_path);
        if (!err_path.empty() && !read_all(err_path, err)) fault("cannot read " + err_path);
        int delay = rule.value("delay_ms", 0);
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        write_all(1, out);
        write_all(2, err);
        return rule.value("exit_code", 0);
    }
    return 0;
}
