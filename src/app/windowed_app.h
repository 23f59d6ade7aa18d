#pragma once

namespace brenvo {

// The windowed program: the software renderer, the main window with its
// adapter, the application setup, the event loop and the teardown. Returns
// the process exit code: 0 after the loop ended, 1 when the UI toolkit
// failed (after writing "Error: " and the failure to standard error).
int run_ui_mode(int argc, char** argv);

}  // namespace brenvo
