// Handlers of the network page's views: opening a tool's view from the
// page's home (the information view reads the network as it opens) and
// going back to the home.
#include "backend/network/network_views.h"

#include "backend/frame/navigation.h"
#include "backend/network/network_info.h"
#include "backend/pages/page_setters.h"

namespace brenvo {

void on_open_network_tool(const Backend& b, int tool) {
    struct Tool {
        NetworkView view;
        const char* name;
    };
    static constexpr Tool kTools[] = {{NetworkView::Information, "网络信息"},
                                      {NetworkView::Diagnosis, "网络诊断"},
                                      {NetworkView::Dns, "dns优选"},
                                      {NetworkView::SpeedTest, "网速测试"}};
    if (tool < 0 || tool > 3) return;
    const Tool& t = kTools[tool];
    bool shown = b.with_window([&](AppState& s, ui::MainWindow& w) {
        s.network_view = t.view;
        s.status_text = std::string("已进入") + t.name;
        push_shell_state(w, s);
        push_network_flags(w, s);
        push_network_info(w, s);
        push_network_diagnosis(w, s);
        push_dns_page(w, s);
    });
    if (shown && tool == 0) start_network_info_read(b);
}

void on_back_to_network_home(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.network_view = NetworkView::Home;
        s.status_text = "已返回网络诊断主页";
        push_shell_state(w, s);
        push_network_flags(w, s);
        push_network_info(w, s);
        push_network_diagnosis(w, s);
        push_dns_page(w, s);
    });
}

}  // namespace brenvo
