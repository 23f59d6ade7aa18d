// The residue dialog of an uninstall: what it shows, and how its keep
// button leaves it.
#include <gtest/gtest.h>

#include "backend/pages/page_setters.h"
#include "backend/software/uninstall_residue.h"
#include "core/software_records.h"
#include "fakes/backend_fixture.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST_F(BackendTest, ResidueDialogShowsTheLastUninstall) {
    {
        auto s = h.state();
        UninstallResult u;
        u.item.display_name = "示例程序";
        u.residue_paths = {"/a", "/b", "/c"};
        u.registry_entry_remains = true;
        u.file_count = 12;
        u.total_bytes = 1572864;
        s->last_uninstall = u;
        s->residue_dialog_shown = true;
        push_residue_dialog(*h.window, *s);
    }
    EXPECT_TRUE(h.software().get_residue_dialog_open());
    EXPECT_EQ(h.software().get_residue_program_name(), "示例程序");
    EXPECT_EQ(h.software().get_residue_count_text(), "4 项");
}

// Keeping the residues closes the dialog and forgets them, in the window as
// in the state.
TEST_F(BackendTest, KeepingTheResiduesClosesTheDialogInTheWindow) {
    {
        auto s = h.state();
        UninstallResult u;
        u.item.display_name = "示例程序";
        u.residue_paths = {"/r/a", "/r/b"};
        s->last_uninstall = u;
        s->residue_dialog_shown = true;
    }
    h.refresh();
    ASSERT_TRUE(h.software().get_residue_dialog_open());
    ASSERT_EQ(h.software().get_residue_program_name(), "示例程序");

    on_keep_uninstall_residue(h.backend);
    EXPECT_FALSE(h.state()->residue_dialog_shown);
    EXPECT_FALSE(h.state()->last_uninstall);
    EXPECT_FALSE(h.software().get_residue_dialog_open());
    EXPECT_EQ(h.software().get_residue_program_name(), "");
    EXPECT_EQ(h.software().get_residue_paths_text(), "");
    EXPECT_EQ(h.shell().get_busy_text(), "已保留卸载残留，可稍后手动清理");
}

}  // namespace
}  // namespace brenvo
