#pragma once
// The update check, download and install as the window sees them: the
// starters, the result tasks and the handlers of the update dialog. All of it
// runs on the UI thread; the exchanges run on workers (backend/update/update.h).
#include <memory>
#include <string>

#include "backend/frame/progress.h"
#include "backend/update/maker_service.h"
#include "backend/update/update.h"
#include "core/bridge.h"

namespace brenvo {

// ---- What the update flow needs of the window frame
// A mandatory offer recalls the window through the tray's show path (which
// also gives it back its taskbar button); a started installer removes the
// tray icon before the loop ends. The application setup attaches the real
// frame; until then both do nothing.
class UpdateFrame {
public:
    virtual ~UpdateFrame() = default;
    virtual void show_from_tray() = 0;
    virtual void remove_tray_icon() = 0;
};
void set_update_frame(std::shared_ptr<UpdateFrame> frame);  // nullptr: the do-nothing stand-in
UpdateFrame& update_frame();
// The real frame: the window shell's tray show path and tray icon.
class WindowShell;
std::shared_ptr<UpdateFrame> update_frame_of(std::weak_ptr<WindowShell> shell);

// ---- UI thread
// The download reporter: percentage 0..100 and a text, stored as the download
// progress (download_progress, update_status_text) and shown in the update
// dialog.
ProgressReporter make_download_reporter(const Backend& backend);
void apply_download_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);

void start_update_check(const Backend& b, bool manual);
// The start-up one-shots (+500, +1500, +3500 ms): a silent check, only while
// no caller has asked for one yet, so only the first acts.
void start_startup_update_check(const Backend& b);
void check_for_update(const Backend& b, const UpdateCheckResult& result, bool manual);
void start_update_download(const Backend& b);
void apply_download_result(const Backend& b, const DownloadOutcome& outcome);  // empty error: success

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_dismiss_update(const Backend& b);
void on_update_now(const Backend& b);

}  // namespace brenvo
