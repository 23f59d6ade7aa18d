#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/windowed_app.h"
#include "backend/wiring/helper_modes.h"
#include "core/settings.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/win_env.h"

int main(int argc, char** argv) {
    brenvo::set_heap_return_thresholds();
#ifndef _WIN32
    // The Windows environment of a run on this machine (a fixture profile),
    // for the window and the helpers alike. A file that cannot be used is
    // left out whole, and said so, here and in the window's log. Windows has
    // its own.
    if (auto problem = brenvo::load_windows_environment())
        std::fprintf(stderr, "Warning: %s\n", brenvo::ignored_windows_environment_text(*problem).c_str());
#endif

    // The elevated helpers decide before anything of the UI exists: they
    // never create a window and end with their own exit code.
    const std::vector<std::string> args = brenvo::process_arguments(argc, argv);
    if (auto code = brenvo::run_helper_mode(args, brenvo::helper_operations())) return *code;

    int rc = brenvo::run_ui_mode(argc, argv);
    // The last settings change must reach the file. Workers still running
    // (a scan, a download) are never joined; ending without running static
    // destructors keeps them from touching torn-down globals on the way out.
    brenvo::wait_for_settings_saves();
    std::fflush(nullptr);
#ifdef _WIN32
    // mingw's runtime has no quick_exit; nothing is registered to run at a
    // quick exit, so ending at once is the same.
    std::_Exit(rc);
#else
    std::quick_exit(rc);
#endif
}
