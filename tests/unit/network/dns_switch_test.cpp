#include "backend/network/dns_switch.h"

#include <gtest/gtest.h>

#include "core/network_records.h"
#include "core/path_util.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/udp.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "window/ports/log.h"
#include "window/ports/network.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using Servers = std::vector<std::string>;
using test::FakeReply;

TEST(DnsAddresses, CanonicalFormsOfIpv4AndIpv6) {
    struct Case {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"1.1.1.1", "1.1.1.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // the first of two equal runs
        {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},                 // the longest run
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // one zero group stays
        {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
        {"2606:4700:4700::1111", "2606:4700:4700::1111"},
        {"::", "::"},
        {"::1", "::1"},
        {"fe80::", "fe80::"},
        {"::FFFF:1.2.3.4", "::ffff:1.2.3.4"},
        {"::ffff:0102:0304", "::ffff:1.2.3.4"},
        {"::1.2.3.4", "::102:304"},
        {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
    };
    for (const Case& c : cases) {
        std::optional<IpAddress> ip = parse_ip_address(c.text);
        ASSERT_TRUE(ip.has_value()) << c.text;
        EXPECT_EQ(ip_address_text(*ip), c.canonical) << c.text;
        EXPECT_EQ(parse_ip_address(c.canonical), ip) << c.canonical;
    }
}

struct DnsApply : ::testing::Test {
    test::TempDir dir;
    KnownFolderTable folders;
    test::FakePrograms fake;
    FixedClock clock{std::chrono::system_clock::time_point(std::chrono::milliseconds(1714550400123))};
    std::string backup_name;  // of a change at the clock's moment

    DnsApply() {
        folders.set(KnownFolder::LocalAppData, dir / "local");
        set_known_folders_for_testing(&folders);
        set_clock_for_testing(&clock);
        backup_name = "dns-" + compact_timestamp() + ".txt";
        fake.install();
    }
    ~DnsApply() override {
        fs::set_fs_faults_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
    }
    // A machine with two adapters up and one configured server.
    void usual_machine(FakeReply change = {}) {
        fake.clear_rules();
        fake.answer("powershell.exe", "Set-DnsClientServerAddress", change);
        fake.answer("powershell.exe", "$_.ifIndex, $_.Name", {"12|以太网\r\n7|WLAN\r\n", "", 0, 0});
        fake.answer("powershell.exe", "Get-DnsClientServerAddress",
                    {"以太网|192.168.1.1\r\nWLAN|自动获取\r\n", "", 0, 0});
    }
    std::filesystem::path backup() const { return dns_backup_dir() / backup_name; }
    std::vector<std::string> scripts() const {
        std::vector<std::string> s;
        for (const auto& c : fake.calls_of("powershell.exe")) s.push_back(c.last_arg());
        return s;
    }
    std::vector<std::string> change_scripts() const {
        std::vector<std::string> s;
        for (const std::string& arg : scripts())
            if (arg.find("Set-DnsClientServerAddress") != std::string::npos) s.push_back(arg);
        return s;
    }
    static std::string wrapped(const std::string& script) { return run_powershell(script).arguments.back(); }
    // What the fake programs were started with, for a failure's message: a
    // call missing here never reached the program's main.
    std::string calls_text() const {
        std::string text;
        for (const auto& c : fake.calls()) text += c.program + ": " + c.last_arg().substr(0, 160) + "\n";
        return text.empty() ? std::string("no calls") : text;
    }
};

TEST_F(DnsApply, ValidationTableStartsNoProcessForARefusedList) {
    struct Case {
        Servers entries;
        const char* error;  // nullptr: accepted
        Servers canonical;
    } cases[] = {
        {{" 1.1.1.1 ", ""}, nullptr, {"1.1.1.1"}},
        {{"1.1.1.1", "1.1.1.1"}, nullptr, {"1.1.1.1"}},
        {{"2001:DB8::1", "2001:db8:0::1", "\t8.8.8.8\u3000"}, nullptr, {"2001:db8::1", "8.8.8.8"}},
        {{"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4"}, nullptr, {"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4"}},
        {{"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4", "1.1.1.1"},
         nullptr,
         {"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4"}},
        {{"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4", "9.9.9.9"}, "DNS 服务器数量过多，最多支持 4 个", {}},
        {{"224.0.0.1"}, "DNS 地址不可用：224.0.0.1", {}},
        {{" 239.255.255.250"}, "DNS 地址不可用：239.255.255.250", {}},
        {{"ff02::1"}, "DNS 地址不可用：ff02::1", {}},
        {{"0.0.0.0"}, "DNS 地址不可用：0.0.0.0", {}},
        {{"::"}, "DNS 地址不可用：::", {}},
        {{"abc"}, "DNS 地址格式无效：abc", {}},
        {{"1.1.1.1'; Remove-Item"}, "DNS 地址格式无效：1.1.1.1'; Remove-Item", {}},
        {{"1.1.1.1", "8.8.8.8'); Stop-Computer; ('"}, "DNS 地址格式无效：8.8.8.8'); Stop-Computer; ('", {}},
        {{"$(Remove-Item C:\\)"}, "DNS 地址格式无效：$(Remove-Item C:\\)", {}},
        {{"1.1.1.1 8.8.8.8"}, "DNS 地址格式无效：1.1.1.1 8.8.8.8", {}},
        {{"01.1.1.1"}, "DNS 地址格式无效：01.1.1.1", {}},
        {{"1.1.1"}, "DNS 地址格式无效：1.1.1", {}},
        {{"256.1.1.1"}, "DNS 地址格式无效：256.1.1.1", {}},
        {{"1.1.1.1:53"}, "DNS 地址格式无效：1.1.1.1:53", {}},
        {{"[::1]"}, "DNS 地址格式无效：[::1]", {}},
        {{"fe80::1%12"}, "DNS 地址格式无效：fe80::1%12", {}},
        {{"1::2::3"}, "DNS 地址格式无效：1::2::3", {}},
        {{"1:2:3:4:5:6:7:8:9"}, "DNS 地址格式无效：1:2:3:4:5:6:7:8:9", {}},
        {{"1:2:3:4:5:6:7::8"}, "DNS 地址格式无效：1:2:3:4:5:6:7::8", {}},
        {{"\uFF18.\uFF18.\uFF18.\uFF18"}, "DNS 地址格式无效：\uFF18.\uFF18.\uFF18.\uFF18", {}},
        {{"dns.google"}, "DNS 地址格式无效：dns.google", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.back());
        DnsServerCheck check = check_dns_servers(c.entries);
        if (!c.error) {
            EXPECT_FALSE(check.error.has_value()) << *check.error;
            EXPECT_EQ(check.servers, c.canonical);
            continue;
        }
        EXPECT_EQ(check.error, std::optional<std::string>(c.error));
        CommandResult r = apply_dns_servers(c.entries);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_FALSE(fs::path_exists(dns_backup_dir()));
}

TEST_F(DnsApply, ScriptsAndTheirOutputs) {
    EXPECT_EQ(dns_change_script({"1.1.1.1", "2606:4700:4700::1111"}),
              "$ErrorActionPreference = 'Stop';\n"
              "Get-NetAdapter | Where-Object {$_.Status -eq 'Up'} | ForEach-Object {\n"
              "    Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ServerAddresses "
              "@('1.1.1.1','2606:4700:4700::1111')\n"
              "}\n");
    EXPECT_EQ(dns_change_script({}),
              "$ErrorActionPreference = 'Stop';\n"
              "Get-NetAdapter | Where-Object {$_.Status -eq 'Up'} | ForEach-Object {\n"
              "    Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ResetServerAddresses\n"
              "}\n");
    EXPECT_EQ(count_up_adapters("12|以太网\r\nx|Wi-Fi\r\nno bar\r\n 7 | WLAN 2\r\n12|\r\n-1|a\r\n|b\r\n"),
              3u);
    EXPECT_EQ(count_up_adapters(""), 0u);
    EXPECT_EQ(dns_servers_text("以太网 | 223.5.5.5, 223.6.6.6\r\nWLAN|自动获取\r\n  no bar  \r\nA|b|c"),
              "以太网：223.5.5.5, 223.6.6.6\nWLAN：自动获取\nno bar\nA：b|c");
}

TEST_F(DnsApply, BackupWrittenBeforeTheChangeAndTheMessage) {
    usual_machine();
    CommandResult r = apply_dns_servers({"1.1.1.1", " 1.0.0.1 "});
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r.value(), "已为 2 个在线网卡应用 DNS；变更前配置已备份：" + path_text(backup()));
    EXPECT_EQ(test::read_file(backup()), "以太网：192.168.1.1\nWLAN：自动获取");
    EXPECT_EQ(scripts(), (std::vector<std::string>{wrapped(std::string(kUpAdaptersScript)),
                                                   wrapped(std::string(kDnsReadScript)),
                                                   wrapped(dns_change_script({"1.1.1.1", "1.0.0.1"}))}));

    // What the change printed comes first; the next change in the same
    // millisecond keeps the first one's backup and changes nothing.
    usual_machine({"警告：某网卡未更改\r\n", "", 0, 0});
    fake.clear_calls();
    CommandResult again = apply_dns_servers({"9.9.9.9"});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text, os_error_text(oserr::kAlreadyExists));
    EXPECT_TRUE(change_scripts().empty());
    clock.advance(std::chrono::milliseconds(1));
    CommandResult warned = apply_dns_servers({"9.9.9.9"});
    ASSERT_TRUE(warned.ok());
    EXPECT_EQ(warned.value(), "警告：某网卡未更改\n变更前配置已备份：" +
                                  path_text(dns_backup_dir() / ("dns-" + compact_timestamp() + ".txt")));
    EXPECT_EQ(test::read_file(backup()), "以太网：192.168.1.1\nWLAN：自动获取");
}

TEST_F(DnsApply, FailuresBeforeTheChangeChangeNothing) {
    struct Case {
        const char* what;
        FakeReply adapters;
        FakeReply reader;
        bool uncreatable;
        std::string error;
    } cases[] = {
        {"no adapter up", {"x|Wi-Fi\r\nno bar\r\n", "", 0, 0}, {}, false, "未检测到在线网卡"},
        {"reader fails",
         {"3|以太网", "", 0, 0},
         {"", "拒绝访问。\r\n", 1, 0},
         false,
         "无法备份当前 DNS 配置：拒绝访问。"},
        {"reader fails silently",
         {"3|以太网", "", 0, 0},
         {"以太网|8.8.8.8", "", 5, 0},
         false,
         "无法备份当前 DNS 配置：以太网|8.8.8.8"},
        {"backup folder cannot be made",
         {"3|以太网", "", 0, 0},
         {"以太网|8.8.8.8", "", 0, 0},
         true,
         os_error_text(oserr::kAccessDenied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_rules();
        fake.clear_calls();
        fake.answer("powershell.exe", "$_.ifIndex, $_.Name", c.adapters);
        fake.answer("powershell.exe", "Get-DnsClientServerAddress", c.reader);
        fs::FsFaults faults;
        if (c.uncreatable) faults.uncreatable = {path_to_utf8(data_root_dir())};
        fs::set_fs_faults_for_testing(&faults);
        CommandResult r = apply_dns_servers({"1.1.1.1"});
        fs::set_fs_faults_for_testing(nullptr);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text, c.error);
        EXPECT_TRUE(change_scripts().empty());
        EXPECT_FALSE(fs::path_exists(backup()));
    }
}

TEST_F(DnsApply, ProgramsThatCannotStart) {
    fake.clear_rules();
    fail_next_process_starts_for_testing(5);
    CommandResult r = apply_dns_servers({"1.1.1.1"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, os_error_text(oserr::kAccessDenied));
    fail_next_process_starts_for_testing(5);
    CommandResult read = read_dns_servers();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text, os_error_text(oserr::kAccessDenied));
}

struct DnsSwitchFlow : DnsApply {
    test::BackendHarness h;
    DnsSwitchFlow() {
        h.install_handlers();
        usual_machine();
    }
    std::string last_log() {
        auto s = h.state();
        return s->log.empty() ? std::string() : s->log.front().level + " " + s->log.front().message;
    }
    void usable_row(std::size_t row) {
        auto s = h.state();
        s->dns_rows[row].state = kDnsUsable;
        s->dns_rows[row].latency_ms = 12;
        s->dns_rows[row].status_text = "正常";
    }
    std::optional<SettingsData> saved_settings() {
        wait_for_settings_saves();
        std::filesystem::path p = h.state()->settings_path;
        if (!fs::path_exists(p)) return std::nullopt;
        return parse_settings(test::read_file(p));
    }
};

TEST_F(DnsSwitchFlow, PresetAndCustomServersApplyWithoutTouchingTheSettings) {
    struct Case {
        DnsPreset preset;
        std::string primary, secondary;
        Servers applied;
    } cases[] = {
        {DnsPreset::Cloudflare, "", "", {"1.1.1.1", "1.0.0.1"}},
        {DnsPreset::Quad9, "", "", {"9.9.9.9", "149.112.112.112"}},
        {DnsPreset::Custom, " 1.1.1.1 ", "  ", {"1.1.1.1"}},
        {DnsPreset::Custom, "2001:4860:4860:0:0:0:0:8888", "1.1.1.1", {"2001:4860:4860::8888", "1.1.1.1"}},
        {DnsPreset::Auto, "8.8.8.8", "8.8.4.4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dns_preset_name(c.preset));
        fake.clear_calls();
        clock.advance(std::chrono::milliseconds(1));
        {
            auto s = h.state();
            s->settings->dns_preset = c.preset;
            s->settings->dns_custom_primary = c.primary;
            s->settings->dns_custom_secondary = c.secondary;
        }
        h.network().fire_apply_dns_settings();
        EXPECT_TRUE(h.shell().get_busy());
        EXPECT_EQ(h.shell().get_busy_text(), "正在应用 DNS...");
        EXPECT_TRUE(h.network().get_dns_applying());
        EXPECT_TRUE(fake.calls().empty());  // nothing runs on the UI thread
        h.settle();

        EXPECT_EQ(change_scripts(), std::vector<std::string>{wrapped(dns_change_script(c.applied))})
            << calls_text();
        auto s = h.state();
        std::string message = "已为 2 个在线网卡应用 DNS；变更前配置已备份：" +
                              path_text(dns_backup_dir() / ("dns-" + compact_timestamp() + ".txt"));
        EXPECT_EQ(s->status_text, message);
        EXPECT_EQ(s->log.front().message, message);
        EXPECT_EQ(s->dns_current_text, "以太网：192.168.1.1\nWLAN：自动获取");
        EXPECT_EQ(h.network().get_dns_current_servers(), "以太网：192.168.1.1\nWLAN：自动获取");
        EXPECT_FALSE(s->dns_task_running);
        EXPECT_EQ(s->running_tasks, 0u);
        EXPECT_EQ(s->network_view, NetworkView::Dns);
        EXPECT_EQ(s->settings->dns_preset, c.preset);
    }
    EXPECT_EQ(saved_settings(), std::nullopt);
}

TEST_F(DnsSwitchFlow, TestedRowAppliesAndBecomesTheCustomPair) {
    usable_row(6);
    h.network().fire_apply_dns_row(6);
    EXPECT_EQ(h.state()->status_text, "正在应用 DNS：Cloudflare");
    EXPECT_FALSE(h.network().get_dns_rows()[6].can_apply);
    // The window shows the DNS view, applying.
    EXPECT_EQ(h.network().get_network_view_index(), 3);
    EXPECT_TRUE(h.network().get_dns_applying());
    h.network().fire_apply_dns_row(6);  // refused while the first runs
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();

    EXPECT_EQ(change_scripts(), std::vector<std::string>{wrapped(dns_change_script({"1.1.1.1", "1.0.0.1"}))});
    auto s = h.state();
    std::string message = "已为 2 个在线网卡应用 DNS；变更前配置已备份：" + path_text(backup());
    EXPECT_EQ(s->dns_rows[6].state, kDnsApplied);
    EXPECT_EQ(s->dns_rows[6].status_text, "已应用");
    EXPECT_EQ(s->dns_rows[6].detail, "已应用到在线网卡：" + message);
    EXPECT_EQ(s->status_text, "已应用 DNS：Cloudflare");
    EXPECT_EQ(last_log(), "INFO 已应用 DNS：Cloudflare");
    EXPECT_EQ(s->settings->dns_preset, DnsPreset::Custom);
    EXPECT_EQ(s->settings->dns_custom_primary, "1.1.1.1");
    EXPECT_EQ(s->settings->dns_custom_secondary, "1.0.0.1");
    EXPECT_EQ(h.network().get_dns_preset_index(), 6);
    EXPECT_EQ(s->running_tasks, 0u);
    std::optional<SettingsData> saved = saved_settings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->dns_preset, DnsPreset::Custom);
    EXPECT_EQ(saved->dns_custom_primary, "1.1.1.1");

    // An applied row, a failed row and rows outside the list do nothing.
    fake.clear_calls();
    h.state()->dns_rows[3].state = kDnsFailed;
    for (int row : {6, 3, -1, 10}) h.network().fire_apply_dns_row(row);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(DnsSwitchFlow, FastestRowApplies) {
    h.network().fire_apply_fastest_dns();  // no benchmark yet
    EXPECT_EQ(h.pending_workers(), 0u);
    usable_row(0);
    h.state()->fastest_dns_row = 0;
    h.state()->dns_testing = true;
    h.network().fire_apply_fastest_dns();  // not while testing
    EXPECT_EQ(h.pending_workers(), 0u);
    h.state()->dns_testing = false;
    h.network().fire_apply_fastest_dns();
    EXPECT_EQ(h.state()->status_text, "正在应用最快 DNS：阿里公共 DNS");
    h.settle();
    EXPECT_EQ(change_scripts(),
              std::vector<std::string>{wrapped(dns_change_script({"223.5.5.5", "223.6.6.6"}))});
    EXPECT_EQ(h.state()->dns_rows[0].state, kDnsApplied);
    EXPECT_EQ(h.state()->settings->dns_custom_primary, "223.5.5.5");
    // The recommendation still names the row, as before the apply.
    EXPECT_EQ(h.state()->fastest_dns_row, std::optional<std::size_t>(0));
}

TEST_F(DnsSwitchFlow, FailingChangeScriptIsAFailure) {
    usual_machine({"", "Set-DnsClientServerAddress : 拒绝访问。\r\n", 1, 0});
    usable_row(6);
    std::string before = h.state()->dns_current_text;
    h.network().fire_apply_dns_row(6);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "DNS 应用失败");
    EXPECT_EQ(last_log(), "ERROR 应用 DNS Cloudflare 失败：Set-DnsClientServerAddress : 拒绝访问。");
    EXPECT_EQ(s->dns_rows[6].state, kDnsUsable);
    EXPECT_EQ(s->dns_rows[6].status_text, "正常");
    EXPECT_EQ(s->settings->dns_preset, DnsPreset::Auto);
    EXPECT_EQ(s->settings->dns_custom_primary, "1.1.1.1");
    EXPECT_EQ(s->settings->dns_custom_secondary, "1.0.0.1");
    EXPECT_EQ(s->dns_current_text, before);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_FALSE(s->dns_task_running);
    EXPECT_TRUE(fs::path_exists(backup()));  // written before the change was tried
    EXPECT_EQ(saved_settings(), std::nullopt);

    usual_machine({"", "", 1, 0});
    clock.advance(std::chrono::milliseconds(1));
    h.state()->settings->dns_preset = DnsPreset::Google;
    h.network().fire_apply_dns_settings();
    h.settle();
    EXPECT_EQ(h.state()->status_text, "DNS 应用失败");
    EXPECT_EQ(last_log(), "ERROR DNS 应用失败：命令执行失败，退出码 1");
}

TEST_F(DnsSwitchFlow, FailingReaderBacksNothingUpAndChangesNothing) {
    fake.clear_rules();
    fake.answer("powershell.exe", "$_.ifIndex, $_.Name", {"12|以太网", "", 0, 0});
    fake.answer("powershell.exe", "Get-DnsClientServerAddress",
                {"以太网|10.0.0.1", "找不到 cmdlet\r\n", 1, 0});
    h.state()->settings->dns_preset = DnsPreset::Cloudflare;
    h.network().fire_apply_dns_settings();
    h.settle();
    EXPECT_EQ(last_log(), "ERROR DNS 应用失败：无法备份当前 DNS 配置：以太网|10.0.0.1\n找不到 cmdlet");
    EXPECT_TRUE(change_scripts().empty());
    EXPECT_FALSE(fs::path_exists(dns_backup_dir() / backup_name));
    EXPECT_EQ(h.state()->dns_current_text, "正在加载 DNS 信息...");
}

TEST_F(DnsSwitchFlow, PresetActionIsNotRefusedWhileAnotherChangeRuns) {
    usable_row(6);
    h.network().fire_apply_dns_row(6);
    h.network().fire_apply_dns_settings();
    EXPECT_EQ(h.pending_workers(), 2u);
    EXPECT_EQ(h.state()->running_tasks, 2u);
    h.run_next_worker();
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_TRUE(h.shell().get_busy());
    clock.advance(std::chrono::milliseconds(1));
    h.settle();
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
}

TEST_F(DnsSwitchFlow, NoWorkerIsAFailure) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.network().fire_apply_dns_settings();
    EXPECT_EQ(h.state()->status_text, "DNS 应用失败");
    EXPECT_EQ(last_log(), "ERROR DNS 应用失败：资源暂时不可用 (os error 8)");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.state()->dns_task_running);
}

TEST_F(DnsSwitchFlow, PresetChoiceIsStoredAndSavedButNotApplied) {
    struct Case {
        int index;
        DnsPreset preset;
    } cases[] = {{0, DnsPreset::Auto},   {1, DnsPreset::Cloudflare}, {4, DnsPreset::Aliyun},
                 {6, DnsPreset::Custom}, {7, DnsPreset::Auto},       {-1, DnsPreset::Auto}};
    for (const Case& c : cases) {
        h.network().set_dns_preset_index(c.index);
        h.network().set_dns_custom_primary("9.9.9.9");
        h.network().set_dns_custom_secondary("");
        h.network().fire_dns_preset_changed();
        EXPECT_EQ(h.state()->settings->dns_preset, c.preset) << c.index;
        EXPECT_EQ(h.network().get_dns_preset_index(), static_cast<int>(c.preset)) << c.index;
        std::optional<SettingsData> saved = saved_settings();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->dns_preset, c.preset);
        EXPECT_EQ(saved->dns_custom_primary, "9.9.9.9");
        EXPECT_EQ(saved->dns_custom_secondary, "");
    }
    h.settle();
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(DnsSwitchFlow, StartupReadShowsTheServersOrTheFailure) {
    start_startup_dns_read(h.backend);
    h.settle();
    EXPECT_EQ(h.network().get_dns_current_servers(), "以太网：192.168.1.1\nWLAN：自动获取");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    std::size_t log_size = h.state()->log.size();

    fake.clear_rules();
    fake.answer("powershell.exe", "Get-DnsClientServerAddress", {"以太网|10.0.0.1", "", 1, 0});
    start_startup_dns_read(h.backend);
    h.settle();
    EXPECT_EQ(h.state()->dns_current_text, "加载 DNS 信息失败：以太网|10.0.0.1");
    EXPECT_EQ(h.network().get_dns_current_servers(), "加载 DNS 信息失败：以太网|10.0.0.1");
    EXPECT_EQ(last_log(), "ERROR 加载 DNS 信息失败：以太网|10.0.0.1");
    EXPECT_EQ(h.state()->log.size(), log_size + 1);
    EXPECT_EQ(h.log().get_log_rows()[0].message, "加载 DNS 信息失败：以太网|10.0.0.1");
}

}  // namespace
}  // namespace brenvo
