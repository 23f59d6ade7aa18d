// Prints each argument on its own line, framed so that empty arguments and
// blanks are visible: "[arg]\n". With BRENVO_ECHO_ENV set, also prints the
// value of that environment variable as "env=<value>", and with
// BRENVO_ECHO_CWD set the working directory as "cwd=<dir>". When the first
// argument is "--to" the output goes to the file named by the second. When
// the next argument is "--raw", the one line "raw=<text>" gives the command
// line after the program's name as it arrived (see tool::raw_arguments).
#include <cstdio>
#include <string>

#include "tool_text.h"

int main(int argc, char** argv) {
    tool::raw_streams();
    const std::vector<std::string> args = tool::arguments(argc, argv);
    FILE* out = stdout;
    std::size_t first = 0;
    if (args.size() >= 2 && args[0] == "--to") {
        out = tool::open_file(args[1], "wb");
        if (!out) return 3;
        first = 2;
    }
    if (args.size() > first && args[first] == "--raw") {
        std::fprintf(out, "raw=%s\n", tool::raw_arguments(argc, argv).c_str());
        if (out != stdout) std::fclose(out);
        return 0;
    }
    for (std::size_t i = first; i < args.size(); ++i) std::fprintf(out, "[%s]\n", args[i].c_str());
    if (const auto name = tool::env("BRENVO_ECHO_ENV")) {
        const auto v = tool::env(name->c_str());
        std::fprintf(out, "env=%s\n", v ? v->c_str() : "(unset)");
    }
    if (tool::env("BRENVO_ECHO_CWD")) {
        if (const auto dir = tool::current_directory()) std::fprintf(out, "cwd=%s\n", dir->c_str());
    }
    if (out != stdout) std::fclose(out);
    return 0;
}
