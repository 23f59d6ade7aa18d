// Writes scripted output and exits with a given code:
//   emit_bytes <exit code> [out:<hex>] [err:<hex>] [bulk:<bytes>] [signal:<n>]
// "bulk" writes that many bytes to both streams, alternating in small chunks,
// so a reader that drains one stream at a time deadlocks on it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void write_all(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) std::exit(90);
        done += static_cast<std::size_t>(n);
    }
}

std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 99;
    int code = std::atoi(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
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
        if (a.rfind("signal:", 0) == 0) ::kill(::getpid(), std::atoi(a.c_str() + 7));
    }
    return code;
}
