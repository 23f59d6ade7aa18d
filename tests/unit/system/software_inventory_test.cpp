#include "system/software_inventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend/pages/software_pages.h"
#include "backend/software/software_load.h"
#include "base/unicode.h"
#include "fakes/backend_fixture.h"
#include "fakes/test_registry.h"
#include "platform/clock.h"
#include "support.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

const std::string kUninstall(kUninstallKeyPath);

}  // namespace

void PrintTo(const ProgramFileMatch& m, std::ostream* os) {
    *os << "{" << m.stem << ", " << m.auxiliary << ", " << m.match_class << ", " << m.distance << "}";
}
void PrintTo(const InstallDate& d, std::ostream* os) {
    *os << "{" << d.date << ", " << d.time << "}";
}

namespace {

// 2024-03-10 23:30:00 UTC: already the 11th in UTC+8, so a local date would show.
const auto kWritten = std::chrono::system_clock::time_point(std::chrono::seconds(1710113400));

class SoftwareInventory : public ::testing::Test {
protected:
    SoftwareInventory() : store_(dir_ / "registry.json", [] { return true; }), clock_(kWritten) {
        set_registry_for_testing(&store_);
        set_clock_for_testing(&clock_);
    }
    ~SoftwareInventory() override {
        set_registry_for_testing(nullptr);
        set_clock_for_testing(nullptr);
    }
    RegistryKey entry(RegistryRoot root, const std::string& key, const char* name,
                      const char* uninstall = "C:\\App\\unins000.exe") {
        auto k = create_registry_key(store_, root, kUninstall + "\\" + key).value;
        if (name) {
            EXPECT_EQ(k.set_string("DisplayName", name), 0);
        }
        if (uninstall) {
            EXPECT_EQ(k.set_string("UninstallString", uninstall), 0);
        }
        return k;
    }
    std::vector<std::string> names(const std::vector<SoftwareItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.display_name + "@" + i.root_label);
        return out;
    }

    test::TempDir dir_;
    test::TestRegistry store_;
    FixedClock clock_;
};

TEST_F(SoftwareInventory, WhichEntriesAreListed) {
    entry(RegistryRoot::Hkcu, "k1", "NoRemove1").set_dword("NoRemove", 1);
    entry(RegistryRoot::Hkcu, "k2", "NoRemove0").set_dword("NoRemove", 0);
    entry(RegistryRoot::Hkcu, "k3", "NoRemove2").set_dword("NoRemove", 2);
    entry(RegistryRoot::Hkcu, "k4", "NoRemoveAsText").set_string("NoRemove", "1");  // not a DWORD: 0
    entry(RegistryRoot::Hkcu, "k5", " \t ");
    entry(RegistryRoot::Hkcu, "k6", nullptr);
    entry(RegistryRoot::Hkcu, "k7", "QuietOnly", "").set_string("QuietUninstallString", "C:\\q.exe /S");
    entry(RegistryRoot::Hkcu, "k8", "NoUninstaller", nullptr);
    entry(RegistryRoot::Hkcu, "k9", "BlankUninstaller", "  ");
    entry(RegistryRoot::Hkcu, "k10", nullptr)
        .set_value("DisplayName", regtype::kSz, reg_sz_data(std::string_view("NameWithNul\0ignored", 19)));
    std::vector<SoftwareItem> items = read_software_inventory();
    // Unordered: the list is newest first, and the real registry stamps each
    // key with the second it was written in, which a slow run can cross.
    EXPECT_THAT(names(items), UnorderedElementsAre("NameWithNul@HKCU", "NoRemove0@HKCU", "NoRemove2@HKCU",
                                                   "NoRemoveAsText@HKCU", "QuietOnly@HKCU"));
}

TEST_F(SoftwareInventory, EveryFieldOfAnEntry) {
    auto k = entry(RegistryRoot::Hklm32, "{GUID-1}", "  Contoso 编辑器 ", "\"C:\\Contoso\\unins.exe\"");
    k.set_string("QuietUninstallString", "\"C:\\Contoso\\unins.exe\" /SILENT");
    k.set_string("DisplayVersion", "2.1");
    k.set_string("Publisher", "Contoso");
    k.set_value("InstallLocation", regtype::kExpandSz, reg_sz_data("%ProgramFiles%\\Contoso\\"));
    k.set_string("DisplayIcon", "C:\\Contoso\\app.exe,0");
    k.set_dword("EstimatedSize", 2048);
    k.set_string("InstallDate", "20230405");
    entry(RegistryRoot::Hkcu, "zero", "ZeroSize").set_dword("EstimatedSize", 0);

    std::vector<SoftwareItem> items = read_software_inventory();
    ASSERT_EQ(items.size(), 2u);
    SoftwareItem expected;
    expected.estimated_size_kb = 2048;
    expected.display_name = "Contoso 编辑器";
    expected.display_version = "2.1";
    expected.publisher = "Contoso";
    expected.uninstall_string = "\"C:\\Contoso\\unins.exe\"";
    expected.quiet_uninstall_string = "\"C:\\Contoso\\unins.exe\" /SILENT";
    expected.install_location = "%ProgramFiles%\\Contoso\\";
    expected.display_icon = "C:\\Contoso\\app.exe,0";
    expected.root_label = "HKLM32";
    expected.registry_key = kUninstall + "\\{GUID-1}";
    expected.install_date = "2023-04-05";
    expected.install_time = 1680652800;
    EXPECT_EQ(items[1], expected);
    EXPECT_EQ(items[0].display_name, "ZeroSize");  // written now: newer than 2023
    EXPECT_FALSE(items[0].estimated_size_kb);
}

TEST_F(SoftwareInventory, InstallDateFromTheValueOrTheLastWrite) {
    struct Case {
        const char* value;
        std::optional<InstallDate> date;
    } cases[] = {
        {"20240131", InstallDate{"2024-01-31", 1706659200}},
        {"2024-01-31", InstallDate{"2024-01-31", 1706659200}},
        {"2024013199", InstallDate{"2024-01-31", 1706659200}},  // further digits ignored
        {"20240229", InstallDate{"2024-02-29", 1709164800}},
        {"19691231", InstallDate{"1969-12-31", -86400}},
        {"2024/1/5", std::nullopt},  // six digits only
        {"20241301", std::nullopt},  // month 13
        {"20230229", std::nullopt},  // no leap year
        {"20240100", std::nullopt},
        {"", std::nullopt},
        {"２０２４０１３１", std::nullopt},  // full-width digits are no ASCII digits
    };
    for (const auto& c : cases) EXPECT_EQ(install_date_from_text(c.value), c.date) << c.value;

    // Without a usable value: the key's last-write time, in UTC, to the second.
    const InstallDate written{"2024-03-10", 1710113400};
    EXPECT_EQ(install_date_of("2024/1/5", filetime_from_time_point(kWritten)), written);
    EXPECT_EQ(install_date_of("20241301", filetime_from_time_point(kWritten)), written);
    EXPECT_EQ(install_date_of("20240131", filetime_from_time_point(kWritten))->date, "2024-01-31");
    // Neither.
    EXPECT_EQ(install_date_of("", std::nullopt), std::nullopt);
    EXPECT_EQ(install_date_of("x", 0), std::nullopt);
    EXPECT_EQ(install_date_from_filetime(1ULL << 63), std::nullopt);
    EXPECT_EQ(install_date_from_filetime(1), (InstallDate{"1601-01-01", -11644473600LL}));

    // Through the registry: the entry's key was written at kWritten.
    entry(RegistryRoot::Hkcu, "a", "Separated").set_string("InstallDate", "2024/1/5");
    clock_.advance(24h);
    entry(RegistryRoot::Hkcu, "b", "Dated").set_string("InstallDate", "20200101");
    std::vector<SoftwareItem> items = read_software_inventory();
    ASSERT_EQ(items.size(), 2u);
#ifdef _WIN32
    // The system stamps its keys with its own clock, not the test's.
    auto info = store_.query_info(RegistryRoot::Hkcu, kUninstall + "\\a");
    ASSERT_EQ(info.error, 0);
    const auto stamped = install_date_from_filetime(info.value.last_write);
    ASSERT_TRUE(stamped);
    EXPECT_EQ(items[0].install_date, stamped->date);
    EXPECT_EQ(items[0].install_time, stamped->time);
#else
    EXPECT_EQ(items[0].install_date, "2024-03-10");
    EXPECT_EQ(items[0].install_time, 1710113400);
#endif
    EXPECT_EQ(items[1].install_date, "2020-01-01");
}

TEST_F(SoftwareInventory, OrderAndBothViews) {
    for (const char* name : {"Bravo", "alpha", "Charlie"})
        entry(RegistryRoot::Hkcu, name, name).set_string("InstallDate", "20240101");
    entry(RegistryRoot::Hklm64, "same", "Same").set_string("InstallDate", "20230101");
    entry(RegistryRoot::Hklm32, "same", "Same").set_string("InstallDate", "20230101");
    entry(RegistryRoot::Hkcu, "new", "Newest").set_string("InstallDate", "20250101");
    std::vector<SoftwareItem> items = read_software_inventory();
    EXPECT_THAT(names(items), ElementsAre("Newest@HKCU", "alpha@HKCU", "Bravo@HKCU", "Charlie@HKCU",
                                          "Same@HKLM64", "Same@HKLM32"));
    EXPECT_EQ(items[4].registry_key, items[5].registry_key);

    // Entries without a date come last.
    std::vector<SoftwareItem> list(2);
    list[0].display_name = "undated";
    list[1].display_name = "dated";
    list[1].install_time = 5;
    sort_software_inventory(list);
    EXPECT_EQ(list[0].display_name, "dated");
}

TEST(ProgramNames, NormalisationAndFileMatch) {
    struct Norm {
        const char* in;
        const char* out;
    } norms[] = {
        {"Foo-Bar 2.0 (x64)", "foobar20x64"},
        {"微信 WeChat™", "微信wechat"},
        {"ÄÖÜ İstanbul", "äöüi\xCC\x87stanbul"},
        {"Ⅻ²", "ⅻ²"},
        {"", ""},
        {"\xFF"
         "a",
         "a"},
    };
    for (const auto& n : norms) EXPECT_EQ(normalize_program_name(n.in), n.out) << n.in;

    struct Match {
        const char* program;
        const char* file;
        ProgramFileMatch m;
    } matches[] = {
        {"Foo Bar", "C:\\Program Files\\Foo\\foobar.exe", {"foobar", false, 0, 0}},
        {"Foo Bar", "C:\\Program Files\\Foo\\unins000.exe", {"unins000", true, 2, 2}},
        {"Foo Bar", "/opt/foo/FooBarHelper.exe", {"foobarhelper", true, 1, 6}},
        {"Foo Bar Studio", "C:\\Foo\\FOOBAR.EXE", {"foobar", false, 1, 6}},
        {"Foo Bar", "C:\\Foo\\Setup.x64.exe", {"setup.x64", true, 2, 2}},
        {"Foo Bar", "C:\\Foo\\", {"", false, 2, 6}},
        {"Foo Bar", "C:\\Foo\\..", {"", false, 2, 6}},
        {"微信", "C:\\WeChat\\微信.exe", {"微信", false, 0, 0}},
        {"Crash Reporter", "C:\\x\\CrashReporter.exe", {"crashreporter", true, 0, 0}},
    };
    for (const auto& m : matches) {
        SoftwareItem item;
        item.display_name = m.program;
        EXPECT_EQ(program_file_match(item, std::string_view(m.file)), m.m) << m.file;
    }
    SoftwareItem foo;
    foo.display_name = "Foo Bar";
    EXPECT_EQ(program_file_match(foo, std::filesystem::path("/x/foobar.exe")).match_class, 0);
}

// ---- The load on the software page --------------------------------------

class SoftwareLoad : public SoftwareInventory {
protected:
    test::BackendHarness h;
};

// Counts the icon lookups, to see the cache emptied by a new list.
class CountingIcons : public ProgramIconSource {
public:
    int lookups = 0;
    ui::Image icon_image(const SoftwareItem&) override {
        ++lookups;
        return {};
    }
};

TEST_F(SoftwareLoad, StartShowsBusyAndTheResultReplacesTheList) {
    CountingIcons icons;
    set_program_icon_source_for_testing(&icons);
    for (int i = 0; i < 45; ++i)
        entry(RegistryRoot::Hkcu, "p" + std::to_string(i), ("Program " + std::to_string(i)).c_str());
    {
        auto s = h.state();
        s->selected_software_key = "gone";
        s->software_details_shown = true;
        s->software_loading_more = true;
    }
    start_software_load(h.backend);
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_EQ(h.state()->status_text, "正在加载软件列表...");
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在加载软件列表...");
    h.settle();
    {
        auto s = h.state();
        EXPECT_EQ(s->software_items.size(), 45u);
        EXPECT_EQ(s->visible_software.size(), 45u);
        EXPECT_EQ(s->software_shown, 40u);
        EXPECT_FALSE(s->software_loading_more);
        EXPECT_FALSE(s->selected_software_key);
        EXPECT_FALSE(s->software_details_shown);
        EXPECT_EQ(s->status_text, "软件列表已加载");
        EXPECT_EQ(s->log.front().message, "已重新加载软件列表");
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_FALSE(h.shell().get_busy());
    EXPECT_EQ(h.software().get_software_rows().size(), 40u);
    const int first = icons.lookups;
    EXPECT_EQ(first, 40);
    h.refresh();
    EXPECT_EQ(icons.lookups, first);  // cached

    // Two loads at once: each ends its own run, the last to arrive wins.
    start_software_load(h.backend);
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, kUninstall + "\\p0"), 0);
    start_software_load(h.backend);
    EXPECT_EQ(h.state()->running_tasks, 2u);
    h.run_next_worker();
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, kUninstall + "\\p1"), 0);
    h.settle();
    EXPECT_EQ(h.state()->software_items.size(), 43u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_EQ(icons.lookups, first + 40 + 40);  // drawn again for each new list
    set_program_icon_source_for_testing(nullptr);
}

TEST_F(SoftwareLoad, AWorkerThatCannotStartEndsTheRun) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    start_software_load(h.backend);
    auto s = h.state();
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "加载软件列表失败：" + h.thread_error);
    EXPECT_FALSE(h.shell().get_busy());
}

}  // namespace
}  // namespace brenvo
