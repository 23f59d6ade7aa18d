// Prints each argument on its own line, framed so that empty arguments and
// blanks are visible: "[arg]\n". With BRENVO_ECHO_ENV set, also prints the
// value of that environment variable as "env=<value>", and with
// BRENVO_ECHO_CWD set the working directory as "cwd=<dir>". When the first
// argument is "--to" the output goes to the file named by the second.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    FILE* out = stdout;
    int first = 1;
    if (argc >= 3 && std::string(argv[1]) == "--to") {
        out = std::fopen(argv[2], "wb");
        if (!out) return 3;
        first = 3;
    }
    for (int i = first; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
    if (const char* name = std::getenv("BRENVO_ECHO_ENV")) {
        const char* v = std::getenv(name);
        std::fprintf(out, "env=%s\n", v ? v : "(unset)");
    }
    if (std::getenv("BRENVO_ECHO_CWD")) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) std::fprintf(out, "cwd=%s\n", buf);
    }
    if (out != stdout) std::fclose(out);
    return 0;
}
