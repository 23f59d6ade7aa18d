// What the kernel says of this process's memory, for the benchmarks that
// print it (Linux only).
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace brenvo::bench {

// The figure of a "Vm...:" line of /proc/self/status, in KiB; -1 without one.
inline long long proc_status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n + 1);
    return -1;
}

}  // namespace brenvo::bench
