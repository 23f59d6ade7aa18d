// Opening the network tools' views and going back to the page's home.
#include "backend/network/network_views.h"

#include <gtest/gtest.h>

#include "fakes/backend_fixture.h"
#include "window/ports/network.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST_F(BackendTest, OpenNetworkToolTable) {
    struct Case {
        int tool;
        int view;
        const char* text;
    } cases[] = {{0, 1, "正在读取网络信息..."},  // the information view starts its read
                 {1, 2, "已进入网络诊断"},
                 {2, 3, "已进入dns优选"},
                 {3, 4, "已进入网速测试"}};
    for (const Case& c : cases) {
        on_open_network_tool(h.backend, c.tool);
        EXPECT_EQ(h.network().get_network_view_index(), c.view);
        EXPECT_EQ(h.shell().get_busy_text(), c.text);
    }
}

TEST_F(BackendTest, OpenNetworkToolOutOfRangeChangesNothing) {
    h.state()->network_view = NetworkView::Diagnosis;
    h.state()->status_text = "原状态";
    on_open_network_tool(h.backend, 4);
    on_open_network_tool(h.backend, -1);
    EXPECT_EQ(h.state()->network_view, NetworkView::Diagnosis);
    EXPECT_EQ(h.state()->status_text, "原状态");
    EXPECT_TRUE(h.property_changes.empty());
}

TEST_F(BackendTest, BackToNetworkHome) {
    on_open_network_tool(h.backend, 3);
    on_back_to_network_home(h.backend);
    EXPECT_EQ(h.network().get_network_view_index(), 0);
    EXPECT_EQ(h.shell().get_busy_text(), "已返回网络诊断主页");
}

}  // namespace
}  // namespace brenvo
