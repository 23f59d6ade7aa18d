// Leaving a cleanup tool's page for the clean page's home.
#include "backend/clean/clean_home.h"

#include <gtest/gtest.h>

#include "fakes/backend_fixture.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST_F(BackendTest, BackToCleanHomeRefusedWhileScanning) {
    {
        auto s = h.state();
        s->cleanup_tool = CleanupTool::Junk;
        s->scan_running = true;
        s->status_text = "正在扫描垃圾...";
    }
    on_back_to_clean_home(h.backend);
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::Junk);
    EXPECT_EQ(h.state()->status_text, "正在扫描垃圾...");
    h.state()->scan_running = false;
    on_back_to_clean_home(h.backend);
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::None);
    EXPECT_EQ(h.clean().get_cleanup_tool_index(), 0);
    EXPECT_EQ(h.shell().get_busy_text(), "已返回清理加速主页");
}

}  // namespace
}  // namespace brenvo
