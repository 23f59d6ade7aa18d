// Time to turn release notes of the largest reply the update check reads
// (1 MiB) into plain text, for the shapes that make a careless pass slow:
// ampersands without a semicolon, many small script blocks, ordinary markup.
// The conversion runs on the UI thread, so it must stay well under a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/update/maker_service.h"
#include "backend/update/update.h"

namespace {

std::string repeat_to_limit(const std::string& piece) {
    std::string out;
    while (out.size() + piece.size() <= brenvo::kServiceReplyLimit) out += piece;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    struct Shape {
        const char* name;
        std::string text;
    };
    const Shape shapes[] = {
        {"ampersands", std::string(brenvo::kServiceReplyLimit, '&')},
        {"script blocks", repeat_to_limit("a<script>x</script>")},
        {"markup", repeat_to_limit("<p>修复&amp;改进 &#x4E2D;</p><ul><li>项目</li></ul>\n")},
    };
    for (const auto& shape : shapes) {
        double best = 1e9;
        std::size_t out = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            out = brenvo::html_to_text(shape.text).size();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%-14s %8zu bytes in, %8zu out: best %.1f ms of %d\n", shape.name, shape.text.size(), out,
                    best, rounds);
    }
    return 0;
}
