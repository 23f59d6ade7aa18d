// Windows command lines. Any text splits without fault; arguments quoted by
// quote_windows_argument split back to themselves, and a built command line
// splits back to its program and arguments.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view text = fuzz::as_text(data, size);
    (void)split_windows_command_line(text);
    (void)split_windows_arguments(text);

    // The input as NUL-separated pieces: the first is the program, the rest
    // are arguments (a NUL cannot be part of a command line).
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '\0')
            pieces.emplace_back();
        else
            pieces.back().push_back(c);
    }
    const std::string program = pieces.front();
    const std::vector<std::string> args(pieces.begin() + 1, pieces.end());

    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) joined += ' ';
        joined += quote_windows_argument(args[i]);
    }
    FUZZ_CHECK(split_windows_arguments(joined) == args);

    // A program name holds no quote, and an empty one cannot be written.
    if (program.empty() || program.find('"') != std::string::npos) return 0;
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), args.begin(), args.end());
    FUZZ_CHECK(split_windows_command_line(build_windows_command_line(program, args)) == expected);
    return 0;
}
