#include "platform/folder_picker.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

using Kind = FolderPickOutcome::Kind;

TEST(FolderPicker, OutcomeOfTheDialogProcess) {
    struct Case {
        bool started;
        int exit_code;
        std::string out, err;
        Kind kind;
        std::string text;
    } cases[] = {
        {true, 0, "/home/u/照片", "", Kind::Chosen, "/home/u/照片"},
        {true, 0, "  /data/x \r\n", "", Kind::Chosen, "/data/x"},
        {true, 0, "", "", Kind::Cancelled, ""},
        {true, 0, " \n", "warning", Kind::Cancelled, ""},
        {true, 1, "/ignored", "  boom\n", Kind::Failed, "boom"},
        {true, 2, "", "", Kind::Failed, "文件夹选择器未正常退出"},
        {true, 0, "/a\xff", "", Kind::Chosen, "/a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto o = folder_pick_outcome(c.started, "", c.exit_code, c.out, c.err);
        EXPECT_EQ(o.kind, c.kind) << c.out;
        EXPECT_EQ(o.text, c.text) << c.out;
    }
    auto o = folder_pick_outcome(false, "系统找不到指定的文件。 (os error 2)", 0, "", "");
    EXPECT_EQ(o.kind, Kind::Failed);
    EXPECT_EQ(o.text, "无法启动文件夹选择器：系统找不到指定的文件。 (os error 2)");
}

}  // namespace
}  // namespace brenvo
