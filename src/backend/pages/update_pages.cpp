// The update dialog's setter: what the check, the offer and the download
// show, from the state the update flow keeps.
#include "backend/pages/page_setters.h"
#include "window/ports/shell.h"

namespace brenvo {

void push_update_dialog(ui::MainWindow& window, const AppState& s) {
    ui::ShellPort& w = ui::shell_port(window);
    w.set_update_dialog_open(s.update_dialog_open);
    w.set_update_checking(s.update_checking);
    w.set_update_available(s.update_available);
    w.set_update_downloading(s.update_downloading);
    w.set_update_mandatory(s.update_mandatory);
    w.set_update_current_version(s.current_version);
    w.set_update_latest_version(s.latest_version);
    w.set_update_log(s.update_changelog);
    w.set_update_status_text(s.update_status_text);
    w.set_update_download_percent(static_cast<int>(s.download_progress));
}

}  // namespace brenvo
