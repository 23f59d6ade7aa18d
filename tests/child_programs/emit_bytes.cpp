// Writes scripted output and exits with a given code:
//   emit_bytes <exit code> [out:<hex>] [err:<hex>] [bulk:<bytes>] [signal:<n>]
// "bulk" writes that many bytes to both streams, alternating in small chunks,
// so a reader that drains one stream at a time deadlocks on it. The exit code
// is read as unsigned 32-bit, as Windows keeps it. "signal" kills the program
// with that signal where the system has signals, and is ignored elsewhere.
#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tool_text.h"

namespace {

void write_all(int fd, const std::string& s) {
    if (!tool::write_all(fd, s)) std::exit(90);
}

std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tool::raw_streams();
    const std::vector<std::string> args = tool::arguments(argc, argv);
    if (args.empty()) return 99;
    const auto code = static_cast<unsigned>(std::strtoul(args[0].c_str(), nullptr, 10));
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("out:", 0) == 0) write_all(1, from_hex(a.substr(4)));
        if (a.rfind("err:", 0) == 0) write_all(2, from_hex(a.substr(4)));
        if (a.rfind("bulk:", 0) == 0) {
            long total = std::atol(a.c_str() + 5);
            std::string chunk(4096, 'o'), echunk(4096, 'e');
            for (long done = 0; done < total; done += 4096) {
                std::size_t n = static_cast<std::size_t>(std::min<long>(4096, total - done));
                write_all(1, chunk.substr(0, n));
                write_all(2, echunk.substr(0, n));
            }
        }
#ifndef _WIN32
        if (a.rfind("signal:", 0) == 0) ::kill(::getpid(), std::atoi(a.c_str() + 7));
#endif
    }
#ifdef _WIN32
    // main's int would reach the exit code through the C runtime; the
    // system's own call keeps all 32 bits.
    ::ExitProcess(code);
#else
    return static_cast<int>(code);
#endif
}
