#include "backend/quick_access/tool_catalogue.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

TEST(Catalogue, ToolTilesOpenTheirTargets) {
    const auto& t = tool_catalogue();
    EXPECT_EQ(t[0].title, "字体文件夹");
    EXPECT_EQ(t[1].title, "Hosts 目录");
    EXPECT_EQ(t[2].title, "控制面板");
    EXPECT_EQ(t[5].title, "任务管理器");
    EXPECT_EQ(t[11].title, "环境变量");
    EXPECT_EQ(t[2].program, "control.exe");
    EXPECT_TRUE(t[2].argument.empty());
    EXPECT_EQ(t[1].argument, "C:\\Windows\\System32\\drivers\\etc");
    EXPECT_EQ(t[4].open, ToolOpen::SystemConsole);
    EXPECT_EQ(t[9].argument, "devmgmt.msc");
    EXPECT_EQ(t[11].argument, "sysdm.cpl,EditEnvironmentVariables");
    for (const auto& e : t) {
        EXPECT_GE(e.group, 0);
        EXPECT_LE(e.group, 3);
    }
}

}  // namespace
}  // namespace brenvo
