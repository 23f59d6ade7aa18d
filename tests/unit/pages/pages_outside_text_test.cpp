// Names that come from outside the program reach the window with every
// character that could reorder, hide or break them written out, in every
// row, status line and confirmation that shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/pages/software_pages.h"
#include "core/clean_records.h"
#include "core/log.h"
#include "core/network_records.h"
#include "core/path_util.h"
#include "core/software_records.h"
#include "fakes/backend_fixture.h"
#include "platform/utf8_path.h"
#include "window/ports/clean.h"
#include "window/ports/log.h"
#include "window/ports/network.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using test::BackendTest;

// A name that reads "rtlexe.bin" where the override is drawn, the same with
// an isolate, a hidden zero-width space and a line break.
const std::string kOverride = "rtl\u202Enib.exe";
const std::string kOverrideShown = "rtl<U+202E>nib.exe";
const std::string kIsolate = "a\u2067b\u2069c";
const std::string kIsolateShown = "a<U+2067>b<U+2069>c";
const std::string kHidden = "in\u200Bvisible";
const std::string kHiddenShown = "in<U+200B>visible";
const std::string kBreak = "two\nlines";
const std::string kBreakShown = "two<U+000A>lines";

std::filesystem::path in_dir(const std::string& name) {
    return path_from_utf8("/d/" + name);
}

TEST_F(BackendTest, OutsideTextReachesEveryRowAndLineWithItsHiddenCharactersShown) {
    {
        auto s = h.state();
        s->large_files = {LargeFileItem{kOverride, in_dir(kOverride), 1}};
        s->duplicate_entries = {DuplicateEntry{"重复组 1", kBreak, in_dir(kBreak), 1, 1, true},
                                DuplicateEntry{"重复组 1", kHidden, in_dir(kHidden), 1, 1, false}};
        s->scan_locations = {in_dir(kIsolate)};
        s->junk_items = {JunkItem{"Firefox 缓存（" + kIsolate + "）", in_dir(kHidden), 0, 0}};
        s->registry_items = {RegistryCleanupEntry{kOverride, "HKCU", "Software\\" + kIsolate, "无效卸载项"}};
        SoftwareItem app;
        app.display_name = kOverride;
        app.publisher = kIsolate;
        app.display_version = kHidden;
        app.install_location = "C:\\" + kBreak;
        app.registry_key = "k";
        app.root_label = "HKCU";
        s->software_items = {app};
        rebuild_visible_software(*s);
        StartupItem run;
        run.name = kOverride;
        run.command = "\"C:\\" + kBreak + "\"";
        run.source = "HKCU Run";
        s->startup_items = {run};
        UninstallResult gone;
        gone.item = app;
        gone.residue_paths = {in_dir(kOverride), in_dir(kHidden)};
        s->last_uninstall = gone;
        s->residue_dialog_shown = true;
        s->status_text = "已定位并选中 " + kOverride;
        s->scan_status_text = "正在扫描 " + path_text(in_dir(kIsolate)) + "（1/5)";
        s->clean_status_text = "正在删除：" + path_text(in_dir(kBreak));
        push_log_entry(s->log, log_entry_info("已定位并选中 " + kOverride));
        // The Wi-Fi name is chosen by anyone within radio range, the adapter
        // and profile names by whoever set up the machine or its drivers.
        s->network_report->adapter_name = kOverride;
        s->network_report->summary = "无线网络 · " + kOverride + " · 内网 192.168.1.5";
        s->network_report->profile = kIsolate + " / Public";
        s->network_report->wifi_info = "SSID " + kBreak + " · 信号 90% · 制式 " + kHidden;
    }
    h.refresh();
    ASSERT_EQ(h.clean().get_large_file_rows().size(), 1u);
    ASSERT_EQ(h.clean().get_duplicate_entries().size(), 2u);
    ASSERT_EQ(h.clean().get_duplicate_scan_folders().size(), 1u);
    ASSERT_EQ(h.clean().get_junk_rows().size(), 1u);
    ASSERT_EQ(h.clean().get_registry_rows().size(), 1u);
    ASSERT_EQ(h.software().get_software_rows().size(), 1u);
    ASSERT_EQ(h.clean().get_startup_rows().size(), 1u);
    ASSERT_FALSE(h.log().get_log_rows().empty());
    const struct {
        const char* where;
        std::string shown, expected;
    } cases[] = {
        // The large-file row feeds the delete confirmation its name and path.
        {"large file name", h.clean().get_large_file_rows()[0].name, kOverrideShown},
        {"large file path", h.clean().get_large_file_rows()[0].path, "/d/" + kOverrideShown},
        {"duplicate name", h.clean().get_duplicate_entries()[0].name, kBreakShown},
        {"duplicate path", h.clean().get_duplicate_entries()[0].path, "/d/" + kBreakShown},
        {"duplicate copy name", h.clean().get_duplicate_entries()[1].name, kHiddenShown},
        {"scan folder name", h.clean().get_duplicate_scan_folders()[0].name, kIsolateShown},
        {"scan folder path", h.clean().get_duplicate_scan_folders()[0].path, "/d/" + kIsolateShown},
        {"junk category", h.clean().get_junk_rows()[0].name, "Firefox 缓存（" + kIsolateShown + "）"},
        {"junk path", h.clean().get_junk_rows()[0].path, "/d/" + kHiddenShown},
        {"registry name", h.clean().get_registry_rows()[0].name, kOverrideShown},
        {"registry location", h.clean().get_registry_rows()[0].location, "HKCU\\Software\\" + kIsolateShown},
        {"software name", h.software().get_software_rows()[0].name, kOverrideShown},
        {"software publisher", h.software().get_software_rows()[0].publisher, kIsolateShown},
        {"software version", h.software().get_software_rows()[0].version, kHiddenShown},
        {"software location", h.software().get_software_rows()[0].location, "C:\\" + kBreakShown},
        {"startup name", h.clean().get_startup_rows()[0].name, kOverrideShown},
        {"startup command", h.clean().get_startup_rows()[0].path, "\"C:\\" + kBreakShown + "\""},
        {"residue program", h.software().get_residue_program_name(), kOverrideShown},
        // One path a line: the breaks between them are the dialog's own.
        {"residue paths", h.software().get_residue_paths_text(),
         "/d/" + kOverrideShown + "\n/d/" + kHiddenShown},
        {"status line", h.shell().get_busy_text(), "已定位并选中 " + kOverrideShown},
        {"scan line", h.clean().get_scan_progress_text(), "正在扫描 /d/" + kIsolateShown + "（1/5)"},
        {"clean line", h.clean().get_clean_task_text(), "正在删除：/d/" + kBreakShown},
        {"log row", h.log().get_log_rows()[0].message, "已定位并选中 " + kOverrideShown},
        {"network adapter", h.network().get_net_info_adapter_name(), kOverrideShown},
        {"network summary", h.network().get_net_info_summary(),
         "无线网络 · " + kOverrideShown + " · 内网 192.168.1.5"},
        {"network profile", h.network().get_net_info_profile(), kIsolateShown + " / Public"},
        {"wifi line", h.network().get_net_info_wifi(),
         "SSID " + kBreakShown + " · 信号 90% · 制式 " + kHiddenShown},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.where;
}

// Four files of one duplicate group whose names differ only by a variation
// selector after a letter, which changes no letter and draws nothing: the
// rows (and the delete confirmation they feed) tell every one apart.
TEST_F(BackendTest, NamesThatDifferOnlyByAStraySelectorAreToldApart) {
    const std::string names[] = {"vsx.exe", "vs\uFE0Ex.exe", "vs\uFE0Fx.exe", "vs\U000E0100x.exe"};
    {
        auto s = h.state();
        s->duplicate_entries.clear();
        for (const std::string& name : names)
            s->duplicate_entries.push_back(
                DuplicateEntry{"重复组 1", name, in_dir("Downloads/" + name), 1, 1, name == names[0]});
    }
    h.refresh();
    const auto rows = h.clean().get_duplicate_entries();
    ASSERT_EQ(rows.size(), 4u);
    const std::string shown[] = {"vsx.exe", "vs<U+FE0E>x.exe", "vs<U+FE0F>x.exe", "vs<U+E0100>x.exe"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].name, shown[i]);
        EXPECT_EQ(rows[i].path, "/d/Downloads/" + shown[i]);
    }
}

}  // namespace
}  // namespace brenvo
