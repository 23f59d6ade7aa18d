#include "core/app_state.h"

namespace brenvo {

AppState initial_app_state(SettingsData settings, std::filesystem::path settings_path) {
    AppState s;
    s.settings = std::move(settings);
    s.settings_path = std::move(settings_path);
    s.current_page_title = std::string(page_title(s.settings.page));
    s.current_page_subtitle = std::string(page_subtitle(s.settings.page));
    push_log_entry(s.log, log_entry_info("Brenvo 已启动"));
    return s;
}

void finish_counted_run(AppState& s) {
    if (s.running_tasks > 0) --s.running_tasks;
}

}  // namespace brenvo
