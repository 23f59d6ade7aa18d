// The repair and network tools' fixed tables, checked against fixtures that
// state each table as it is meant to read (tests/fixtures/tables): the repair
// actions with their dialog texts, the quick-access tiles, the resolvers and
// presets, the repair command lines and scripts, the diagnosis checks, the
// network report's fields and the speed test's script and markers. Every value
// is reached the way the program reaches it: through the window's lists, its
// callbacks and the commands handed to the stand-in programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "backend/network/network_diagnosis.h"
#include "backend/network/network_tables.h"
#include "backend/repair/repairs.h"
#include "backend/wiring/app_setup.h"
#include "core/app_types.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "fakes/recording_shell.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/win_env.h"
#include "support.h"
#include "unit/network_test_support.h"
#include "unit/pages/pages_checks.h"
#include "unit/table_fixtures.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::read_steps;
using test::read_table;
using test::script_follows;
using Args = std::vector<std::string>;

// The script inside what powershell.exe was given; fails when the call is not
// the runner's hidden PowerShell command line.
std::string script_of(const test::FakeCall& call) {
    EXPECT_EQ(call.program, "powershell.exe");
    const std::string head =
        "$OutputEncoding = [Console]::OutputEncoding = [System.Text.Encoding]::UTF8; & {\n";
    const std::string tail = "\n}";
    const std::string last = call.last_arg();
    if (last.size() < head.size() + tail.size() || last.rfind(head, 0) != 0 ||
        last.compare(last.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "not a hidden PowerShell run: " << ::testing::PrintToString(call.args);
        return {};
    }
    std::string script = last.substr(head.size(), last.size() - head.size() - tail.size());
    EXPECT_EQ(call.args, test::powershell_arguments(script));
    return script;
}

int number(const std::string& text) {
    return std::stoi(text);
}

// ---------------------------------------------------------------- repairs

struct RepairTable : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    std::vector<test::TableRow> actions = read_table("repair_actions.tsv", 10);
    RepairTable() {
        fake.install();
        h.install_handlers();
        push_fixed_lists(*h.window);
    }
    // Confirms row `row` and returns the one program call its run made.
    test::FakeCall run_row(int row) {
        fake.clear_calls();
        h.window->fire_request_repair_action(row);
        h.window->fire_run_repair_action();
        h.settle();
        auto calls = fake.calls();
        EXPECT_EQ(calls.size(), 1u) << "row " << row;
        return calls.empty() ? test::FakeCall{} : calls[0];
    }
    int row_of(const std::string& id) const {
        for (const auto& a : actions)
            if (a[1] == id) return number(a[0]);
        ADD_FAILURE() << "no repair action " << id;
        return -1;
    }
};

// The one place that holds the catalogue's counts: every other check of the
// repair actions goes by the rows of the fixtures.
TEST_F(RepairTable, ThirtySixActionsOfWhichNineRunACommandLineAndTwentySevenAScript) {
    EXPECT_EQ(actions.size(), 36u);
    EXPECT_EQ(read_table("repair_command_lines.tsv", 2).size(), 9u);
    auto scripts = read_steps("repair_scripts.steps");
    scripts.erase("frame");
    EXPECT_EQ(scripts.size(), 27u);
}

TEST_F(RepairTable, EveryCardAndItsConfirmationDialogReadAsTheCatalogueSays) {
    const auto& cards = h.window->get_repair_actions();
    ASSERT_EQ(cards.size(), actions.size())
        << "the window lists another number of repair actions than "
        << test::table_fixture_path("repair_actions.tsv") << ": an action added or removed has its row there";
    for (const test::TableRow& a : actions) {
        const int row = number(a[0]);
        SCOPED_TRACE(a[1]);
        ASSERT_LT(static_cast<std::size_t>(row), cards.size());
        EXPECT_EQ(cards[row].title, a[2]);
        EXPECT_EQ(cards[row].description, a[3]);
        EXPECT_EQ(cards[row].icon, a[4]);
        EXPECT_EQ(cards[row].group, number(a[5]));

        h.window->fire_request_repair_action(row);
        EXPECT_TRUE(h.window->get_repair_confirm_open());
        EXPECT_EQ(h.window->get_repair_confirm_title(), a[2]);
        EXPECT_EQ(h.window->get_repair_confirm_action(), a[6]);
        EXPECT_EQ(h.window->get_repair_confirm_effect(), a[7]);
        EXPECT_EQ(h.window->get_repair_confirm_feedback(), a[8]);
        EXPECT_EQ(h.window->get_repair_confirm_caution(), a[9]);
        h.window->fire_cancel_repair_action();
        EXPECT_FALSE(h.window->get_repair_confirm_open());
    }
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(RepairTable, TheCommandLineActionsRunTheirOneLineThroughCmd) {
    const auto lines = read_table("repair_command_lines.tsv", 2);
    for (const test::TableRow& l : lines) {
        SCOPED_TRACE(l[0]);
        const int row = row_of(l[0]);
        test::FakeCall call = run_row(row);
        EXPECT_EQ(call.program, "cmd");
        EXPECT_EQ(call.args, (Args{"/C", "chcp 65001 >nul & " + l[1]}));
        // The success line names the card's title.
        EXPECT_EQ(h.state()->log.front().message, actions[row][2] + " 已完成");
    }
}

TEST_F(RepairTable, TheOtherActionsRunTheirScriptStepByStep) {
    const auto scripts = read_steps("repair_scripts.steps");
    const auto lines = read_table("repair_command_lines.tsv", 2);
    std::set<std::string> line_ids;
    for (const auto& l : lines) line_ids.insert(l[0]);
    std::set<std::string> scripted;
    for (const test::TableRow& a : actions) {
        if (line_ids.count(a[1])) continue;
        SCOPED_TRACE(a[1]);
        scripted.insert(a[1]);
        auto steps = scripts.find(a[1]);
        ASSERT_NE(steps, scripts.end())
            << "no steps for " << a[1] << " in " << test::table_fixture_path("repair_scripts.steps");
        const std::string script = script_of(run_row(number(a[0])));
        EXPECT_TRUE(script_follows(script, scripts.at("frame")));
        EXPECT_TRUE(script_follows(script, steps->second));
    }
    // Steps of an action that is gone, or runs a command line, check nothing.
    for (const auto& [id, steps] : scripts)
        EXPECT_TRUE(id == "frame" || scripted.count(id))
            << "steps for " << id << ", which is no scripted action of "
            << test::table_fixture_path("repair_actions.tsv");
}

// ------------------------------------------------------------ tool tiles

TEST(ToolTable, EveryTileShowsItsTextsAndOpensItsTool) {
    test::BackendHarness h;
    test::FakePrograms fake;
    test::RecordingShell shell;
    WindowsEnvironment env;
    env.set("SystemRoot", "E:\\Win");
    set_shell_for_testing(&shell);
    set_windows_environment_for_testing(&env);
    fake.install({"explorer.exe", "control.exe", "taskmgr.exe", "mmc.exe", "rundll32.exe"});
    h.install_handlers();
    push_fixed_lists(*h.window);

    const auto tools = read_table("tool_tiles.tsv", 7);
    ASSERT_EQ(tools.size(), 12u);
    const auto& tiles = h.window->get_tool_tiles();
    ASSERT_EQ(tiles.size(), tools.size());
    for (const test::TableRow& t : tools) {
        const int index = number(t[0]);
        SCOPED_TRACE(t[1]);
        EXPECT_EQ(tiles[index].title, t[1]);
        EXPECT_EQ(tiles[index].description, t[2]);
        EXPECT_EQ(tiles[index].icon, t[3]);
        EXPECT_EQ(tiles[index].group, number(t[4]));

        fake.clear_calls();
        shell.calls.clear();
        h.window->fire_launch_tool(index);
        if (t[5] == "console") {
            EXPECT_TRUE(fake.calls().empty());
            EXPECT_EQ(shell.calls, (std::vector<test::ShellCall>{
                                       {"open", "E:\\Win\\System32\\" + t[6], "", "", kSwShowNormal}}));
        } else {
            EXPECT_TRUE(shell.calls.empty());
            auto calls = fake.calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].program, t[5]);
            EXPECT_EQ(calls[0].args, t[6] == "-" ? Args{} : Args{t[6]});
        }
        EXPECT_EQ(h.state()->status_text, "已打开" + t[1]);
    }
    set_shell_for_testing(nullptr);
    set_windows_environment_for_testing(nullptr);
}

// --------------------------------------------------- resolvers and presets

struct DnsTables : ::testing::Test {
    test::TempDir dir;
    KnownFolderTable folders;
    test::FakePrograms fake;
    test::BackendHarness h;
    DnsTables() {
        folders.set(KnownFolder::LocalAppData, dir / "local");
        set_known_folders_for_testing(&folders);
        fake.install();
        fake.answer("powershell.exe", "$_.ifIndex, $_.Name", {"12|以太网\r\n", "", 0, 0});
        fake.answer("powershell.exe", "Get-DnsClientServerAddress", {"以太网|自动获取\r\n", "", 0, 0});
        h.install_handlers();
        h.refresh();
    }
    ~DnsTables() override { set_known_folders_for_testing(nullptr); }
    // The address list of the one change script the last apply ran.
    std::string applied() {
        h.settle();
        std::vector<std::string> changes;
        for (const auto& c : fake.calls_of("powershell.exe")) {
            std::string script = script_of(c);
            if (script.find("Set-DnsClientServerAddress") != std::string::npos) changes.push_back(script);
        }
        fake.clear_calls();
        EXPECT_EQ(changes.size(), 1u);
        if (changes.empty()) return "(none)";
        const std::string& s = changes[0];
        std::size_t at = s.find("-ServerAddresses @(");
        if (at == std::string::npos) return s.find("-ResetServerAddresses") != std::string::npos ? "-" : s;
        at += std::string("-ServerAddresses @(").size();
        return s.substr(at, s.find(')', at) - at);
    }
};

std::string address_list(std::vector<std::string> addresses) {
    std::string s;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i && addresses[i] == addresses[i - 1]) continue;  // the same address is applied once
        if (!s.empty()) s += ",";
        s += "'" + addresses[i] + "'";
    }
    return s;
}

TEST_F(DnsTables, EveryResolverRowIsListedAndAppliesItsTwoAddresses) {
    const auto resolvers = read_table("dns_resolvers.tsv", 6);
    ASSERT_EQ(resolvers.size(), 10u);
    const auto& rows = h.window->get_dns_rows();
    ASSERT_EQ(rows.size(), resolvers.size());
    ASSERT_EQ(h.state()->dns_rows.size(), resolvers.size());
    for (const test::TableRow& r : resolvers) {
        const int row = number(r[0]);
        SCOPED_TRACE(r[1]);
        EXPECT_EQ(rows[row].name, r[1]);
        EXPECT_EQ(rows[row].primary, r[2]);
        EXPECT_EQ(rows[row].secondary, r[3]);
        EXPECT_EQ(rows[row].icon, r[4]);
        EXPECT_EQ(rows[row].accent, number(r[5]));
        // A usable row applies its primary and then its secondary address.
        {
            auto s = h.state();
            s->dns_rows[row].state = kDnsUsable;
            s->dns_rows[row].latency_ms = 10;
        }
        h.window->fire_apply_dns_row(row);
        EXPECT_EQ(applied(), address_list({r[2], r[3]}));
    }
}

TEST_F(DnsTables, EveryPresetAppliesItsServers) {
    const auto presets = read_table("dns_presets.tsv", 3);
    ASSERT_EQ(presets.size(), 7u);
    for (const test::TableRow& p : presets) {
        SCOPED_TRACE(p[1]);
        const int index = number(p[0]);
        ASSERT_EQ(dns_preset_name(static_cast<DnsPreset>(index)), p[1]);
        {
            auto s = h.state();
            s->settings->dns_preset = static_cast<DnsPreset>(index);
            s->settings->dns_custom_primary = "10.0.0.53";
            s->settings->dns_custom_secondary = " 10.0.1.53 ";
        }
        h.window->fire_apply_dns_settings();
        if (p[2] == "-")
            EXPECT_EQ(applied(), "-");
        else if (p[2] == "custom")
            EXPECT_EQ(applied(), address_list({"10.0.0.53", "10.0.1.53"}));
        else
            EXPECT_EQ(applied(), address_list({p[2], p[3]}));
    }
}

// ------------------------------------------------------------- diagnosis

TEST(DiagnosisTable, SixChecksWithTheirTextsRepairsAndScripts) {
    test::FakePrograms fake;
    fake.install();
    test::BackendHarness h;
    h.install_handlers();
    h.refresh();
    const auto items = read_table("diagnosis_items.tsv", 8);
    const auto scripts = read_steps("network_scripts.steps");
    const auto frame = read_steps("repair_scripts.steps").at("frame");
    ASSERT_EQ(items.size(), 6u);
    const auto& rows = h.window->get_diagnosis_rows();
    ASSERT_EQ(rows.size(), items.size());
    for (const test::TableRow& it : items) {
        const int row = number(it[0]);
        SCOPED_TRACE(it[1]);
        EXPECT_EQ(rows[row].id, it[1]);
        EXPECT_EQ(rows[row].name, it[2]);
        EXPECT_EQ(rows[row].description, it[3]);
        EXPECT_EQ(rows[row].icon, it[4]);
        EXPECT_EQ(rows[row].repair_label, it[5]);
        EXPECT_EQ(rows[row].repair_id, it[6]);
        EXPECT_EQ(rows[row].level, number(it[7]));
        EXPECT_EQ(rows[row].status_text, "待检测");
        EXPECT_EQ(rows[row].detail, "点击开始诊断后会逐项检查。");

        // Its check script, step by step.
        fake.clear_calls();
        const CommandResult check = run_diagnosis_check(it[1]);
        EXPECT_TRUE(check.ok()) << check.error().text;
        auto calls = fake.calls();
        ASSERT_EQ(calls.size(), 1u);
        const std::string script = script_of(calls[0]);
        EXPECT_TRUE(script_follows(script, frame));
        EXPECT_TRUE(script_follows(script, scripts.at("check_" + it[1])));

        // Its repair runs the repair action of that id, then the check again.
        fake.clear_calls();
        h.state()->diagnosis_items[row].state = kDiagnosisAbnormal;
        h.window->fire_repair_diagnosis_item(row);
        h.settle();
        calls = fake.calls();
        ASSERT_EQ(calls.size(), 2u);
        const std::optional<CommandSpec> expected = repair_command_spec(it[6]);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(calls[0].args, expected->arguments);
        EXPECT_EQ(script_of(calls[1]), script);
    }
}

// ----------------------------------------------------------------- report

// The report's own table of fields, which its reading, its placeholders and
// its failure go by, is the fixture's, field for field: a field added to the
// report gets its row there, and with it its texts and its window property.
TEST(NetworkReportTable, TheReportsFieldsAreTheFixturesInTheirOrder) {
    std::vector<std::string> report_fields, fixture_fields;
    for (const NetworkReportField& f : network_report_fields()) report_fields.emplace_back(f.key);
    for (const test::TableRow& f : read_table("network_report_fields.tsv", 5)) fixture_fields.push_back(f[0]);
    EXPECT_EQ(report_fields, fixture_fields) << "the network report's fields differ from "
                                             << test::table_fixture_path("network_report_fields.tsv");
}

TEST(NetworkReportTable, EveryFieldHasItsEmptyItsFailureAndItsBeforeReadText) {
    test::FakePrograms fake;
    fake.install();
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 5 / 4} + std::chrono::hours{3}};
    set_clock_for_testing(&clock);
    test::BackendHarness h;
    h.install_handlers();
    const auto fields = read_table("network_report_fields.tsv", 5);
    // The table names every report property of the window, each once.
    std::set<std::string> properties;
    for (const test::TableRow& f : fields) EXPECT_TRUE(properties.insert(f[4]).second) << f[4];
    std::set<std::string> report_properties;
    for (const std::string& name : test::table_writes("push_network_info"))
        if (name.starts_with("net_info_")) report_properties.insert(name);
    EXPECT_EQ(properties, report_properties);
    std::map<std::string, std::string> property_of;
    for (const test::TableRow& f : fields) property_of[f[0]] = f[4];
    auto shown = [&](const std::string& field) -> std::string {
        ui::PropertyId id;
        if (!ui::find_property(property_of[field], id)) {
            ADD_FAILURE() << "no property for " << field;
            return {};
        }
        const ui::PropertyValue value = h.window->get_property(id);
        const std::string* text = std::get_if<std::string>(&value);
        EXPECT_NE(text, nullptr) << field;
        return text != nullptr ? *text : std::string();
    };

    // Before any read, as the window starts.
    h.refresh();
    for (const test::TableRow& f : fields) EXPECT_EQ(shown(f[0]), f[3]) << f[0] << " before a read";

    const LocalTime t = to_local_time(clock.now());
    char now[32];
    std::snprintf(now, sizeof now, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);

    // Each field blank while every other field carries a value of its own.
    for (const test::TableRow& f : fields) {
        SCOPED_TRACE(f[0]);
        std::string json = "{";
        for (const test::TableRow& other : fields) {
            if (json.size() > 1) json += ",";
            json += "\"" + other[0] + "\":\"" + (other[0] == f[0] ? std::string(" \\t ") : "值-" + other[0]) +
                    "\"";
        }
        json += "}";
        fake.clear_rules();
        fake.answer("powershell.exe", "", {json, "", 0, 0});
        h.window->fire_refresh_network_info();
        h.settle();
        for (const test::TableRow& other : fields) {
            const std::string expected = other[0] != f[0]    ? "值-" + other[0]
                                         : other[1] == "now" ? std::string(now)
                                                             : other[1];
            EXPECT_EQ(shown(other[0]), expected) << other[0];
        }
    }

    // The script that reads them, step by step.
    auto calls = fake.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(
        script_follows(script_of(calls.back()), read_steps("network_scripts.steps").at("network_info")));

    // A read that fails shows the failure texts.
    fake.clear_rules();
    fake.answer("powershell.exe", "", {"", "坏了", 1, 0});
    h.window->fire_refresh_network_info();
    h.settle();
    std::string error = h.state()->log.front().message.substr(std::string("网络信息读取失败：").size());
    // The log keeps the reader's own words after the text shown, in brackets.
    if (const std::size_t words = error.find("（"); words != std::string::npos) error.resize(words);
    EXPECT_FALSE(error.empty());
    for (const test::TableRow& f : fields) {
        std::string expected = f[2];
        if (std::size_t e = expected.find('E'); e != std::string::npos && expected.back() == 'E')
            expected.replace(e, 1, shown_text(error));  // the line shows what the script said
        EXPECT_EQ(shown(f[0]), expected) << f[0];
    }
    set_clock_for_testing(nullptr);
}

// ------------------------------------------------------------- speed test

TEST(SpeedTestTable, TheScriptMeasuresAsDescribedAndItsMarkersAreRead) {
    test::FakePrograms fake;
    fake.install();
    test::BackendHarness h;
    h.install_handlers();

    h.window->fire_start_speed_test();
    h.settle();
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string script = script_of(calls[0]);
    EXPECT_TRUE(script_follows(script, read_steps("network_scripts.steps").at("speed_test")));
    // Six mirror sources, tried in order.
    std::size_t sources = 0;
    for (std::size_t at = script.find("@{ Name = "); at != std::string::npos;
         at = script.find("@{ Name = ", at + 1))
        ++sources;
    EXPECT_EQ(sources, 6u);

    for (const test::TableRow& c : read_table("speed_results.tsv", 8)) {
        SCOPED_TRACE(c[0]);
        std::string output = "延迟：平均 1 ms\r\n";
        for (char ch : c[0]) output += ch == '|' ? std::string("\r\n") : std::string(1, ch);
        fake.clear_rules();
        fake.answer("powershell.exe", "", {output, "", 0, 0});
        h.window->fire_start_speed_test();
        h.settle();
        const ui::MainWindow& w = *h.window;
        EXPECT_FLOAT_EQ(w.get_speed_gauge_target(), std::stof(c[1]));
        EXPECT_FLOAT_EQ(w.get_speed_gauge_max(), std::stof(c[2]));
        EXPECT_EQ(w.get_speed_hint_text(), c[3]);
        EXPECT_EQ(w.get_speed_download_text(), c[4]);
        EXPECT_EQ(w.get_speed_latency_text(), c[5]);
        EXPECT_EQ(w.get_speed_jitter_text(), c[6]);
        EXPECT_EQ(w.get_speed_dns_text(), c[7]);
        EXPECT_EQ(w.get_speed_value_text(), "Mbps");
        EXPECT_EQ(w.get_speed_test_summary(), "延迟：平均 1 ms");
    }
}

}  // namespace
}  // namespace brenvo
