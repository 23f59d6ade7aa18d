// Starts a program and times its window by reading the X screen: when a
// top-level window of the given title is mapped, and when its first frame is
// on the screen (most of the window's pixels no longer what the screen showed
// before the program started). The screen is read every 2 ms.
//
//   bench_window_frame TITLE PROGRAM [ARGS...]
//
// Prints "mapped MS frame MS" (from the program's start) and ends the program.
// DISPLAY names the screen; nothing else may draw on it meanwhile.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long kPollNs = 2'000'000;
constexpr double kGiveUpMs = 30'000;
// Rows of the window compared with what was there before: enough to tell a
// drawn frame from a window whose pixels are still the screen's.
constexpr int kRows = 16;

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void pause_poll() {
    timespec ts{0, kPollNs};
    nanosleep(&ts, nullptr);
}

struct Found {
    Window window;
    int x, y, width, height;
};

std::optional<Found> mapped_window(Display* d, const char* title) {
    Window root_back = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &count)) return std::nullopt;
    std::optional<Found> out;
    for (unsigned i = 0; i < count && !out; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) out = Found{children[i], a.x, a.y, a.width, a.height};
            XFree(name);
        }
    }
    if (children) XFree(children);
    return out;
}

// The screen's pixels on kRows rows spread over `f`.
std::vector<unsigned long> rows_of(Display* d, const Found& f) {
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    const int x0 = std::max(0, f.x), x1 = std::min(sw, f.x + f.width);
    std::vector<unsigned long> px;
    if (x1 <= x0) return px;
    for (int r = 0; r < kRows; ++r) {
        const int y = f.y + (f.height * (2 * r + 1)) / (2 * kRows);
        if (y < 0 || y >= sh) continue;
        XImage* img =
            XGetImage(d, DefaultRootWindow(d), x0, y, static_cast<unsigned>(x1 - x0), 1, AllPlanes, ZPixmap);
        if (!img) continue;
        for (int x = 0; x < x1 - x0; ++x) px.push_back(XGetPixel(img, x, 0));
        XDestroyImage(img);
    }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window_frame TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* title = argv[1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    // What the screen shows before the program starts, for the whole screen:
    // the window's place is not known yet.
    const Found screen{0, 0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    XImage* before = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(screen.width),
                               static_cast<unsigned>(screen.height), AllPlanes, ZPixmap);
    const double t0 = now_ms();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        // What the program prints is not the figure.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double mapped = -1, frame = -1;
    std::optional<Found> win;
    int status = 0;
    bool exited = false;
    while (now_ms() - t0 < kGiveUpMs) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (!win) {
            win = mapped_window(d, title);
            if (win) mapped = now_ms() - t0;
        }
        if (win && before) {
            const std::vector<unsigned long> now = rows_of(d, *win);
            std::size_t changed = 0, at = 0;
            const int x0 = std::max(0, win->x);
            for (int r = 0; r < kRows && at < now.size(); ++r) {
                const int y = win->y + (win->height * (2 * r + 1)) / (2 * kRows);
                if (y < 0 || y >= screen.height) continue;
                for (int x = x0; x < x0 + win->width && x < screen.width && at < now.size(); ++x, ++at)
                    changed += now[at] != XGetPixel(before, x, y) ? 1 : 0;
            }
            if (!now.empty() && changed * 2 > now.size()) {
                frame = now_ms() - t0;
                break;
            }
        }
        pause_poll();
    }
    if (!exited) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    if (before) XDestroyImage(before);
    XCloseDisplay(d);
    if (frame < 0) {
        std::fprintf(stderr,
                     exited ? "the program ended before its window was drawn\n"
                            : "no drawn window titled \"%s\" within 30 s\n",
                     title);
        return 1;
    }
    std::printf("mapped %.1f frame %.1f\n", mapped, frame);
    return 0;
}
