// Time of one status sample with about 1,000 processes running: the sampler's
// own work (memory, CPU counters, process list), without its 200 ms CPU wait.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "system/status_sampler.h"

namespace {

// Keeps the real monotonic time but skips the wait, so that only the
// sampler's own time is measured.
class NoWaitClock : public brenvo::WorkerClock {
public:
    std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep_for(std::chrono::nanoseconds) override {}
};

}  // namespace

int main(int argc, char** argv) {
    int children = argc > 1 ? std::atoi(argv[1]) : 1000;
    int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 200);

    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t p = ::fork();
        if (p == 0) {
            ::pause();
            ::_exit(0);
        }
        if (p < 0) break;
        pids.push_back(p);
    }

    NoWaitClock clock;
    std::vector<double> us;
    std::uint64_t processes = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        brenvo::SystemStatusSample s = brenvo::take_status_sample(true, brenvo::system_info(), clock);
        auto t1 = std::chrono::steady_clock::now();
        processes = s.process_count;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }

    for (pid_t p : pids) ::kill(p, SIGKILL);
    for (pid_t p : pids) ::waitpid(p, nullptr, 0);

    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    std::printf("status sample: %zu children, %llu processes listed, %d rounds\n", pids.size(),
                static_cast<unsigned long long>(processes), rounds);
    std::printf("median %.1f us, mean %.1f us, p95 %.1f us, max %.1f us\n", us[us.size() / 2],
                sum / us.size(), us[us.size() * 95 / 100], us.back());
    return 0;
}
