// The program's elevated helper modes without its window: what the program
// does when its first argument is --brenvo-elevated-startup or
// --brenvo-elevated-registry-clean, for the tests of the Windows build, which
// start the helper through the shell's "runas" and have no window program to
// start.
//
//   elevated_helper --brenvo-elevated-startup <request> <result>
//
// Anything else ends with exit code 2, as a helper switch without its paths.
#include <cstdio>

#include "backend/wiring/helper_modes.h"
#include "platform/process.h"
#include "platform/win_env.h"

int main(int argc, char** argv) {
#ifndef _WIN32
    if (auto problem = brenvo::load_windows_environment())
        std::fprintf(stderr, "Warning: %s\n", problem->c_str());
#endif
    const std::vector<std::string> args = brenvo::process_arguments(argc, argv);
    if (auto code = brenvo::run_helper_mode(args, brenvo::helper_operations())) return *code;
    return 2;
}
