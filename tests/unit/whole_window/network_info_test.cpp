#include "backend/network/network_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "base/unicode.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "platform/clock.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "unit/network_test_support.h"
#include "unit/table_fixtures.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::fixture_reply;

struct NetworkInfo : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    // 2026-03-01 01:02:03 UTC is 09:02:03 in Shanghai.
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{1} +
                     std::chrono::minutes{2} + std::chrono::seconds{3}};

    test::ScopedTimeZone zone{"Asia/Shanghai"};

    NetworkInfo() {
        set_clock_for_testing(&clock);
        h.install_handlers();
    }
    ~NetworkInfo() override { set_clock_for_testing(nullptr); }

    bool installed = false;
    void install() {
        if (!installed) fake.install();
        installed = true;
    }
    // One read answered by the fake with `reply`, run to its result.
    void read_with(const test::FakeReply& reply) {
        install();
        fake.answer("powershell.exe", "", reply);
        h.window->fire_refresh_network_info();
        h.settle();
    }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
    // The clock's moment as the page shows a read's time. A Windows process
    // cannot choose its time zone: there it is the system's.
    std::string clock_local_text() const {
#ifdef _WIN32
        const LocalTime t = to_local_time(clock.now());
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        return text;
#else
        return "2026-03-01 09:02:03";
#endif
    }

    // The report's fields as the fixture states them: field, the text after
    // a read that gave none, the text after a failed read, the text before
    // the first read, the window property.
    const std::vector<test::TableRow> fields = test::read_table("network_report_fields.tsv", 5);
    enum Column : std::size_t { kEmpty = 1, kFailed = 2 };

    // The report properties of the window, by field.
    std::map<std::string, std::string> shown() {
        std::map<std::string, std::string> out;
        for (const test::TableRow& f : fields) {
            ui::PropertyId id;
            if (!ui::find_property(f[4], id)) {
                ADD_FAILURE() << "no window property " << f[4] << " for the field " << f[0] << " of "
                              << test::table_fixture_path("network_report_fields.tsv");
                continue;
            }
            const ui::PropertyValue value = h.window->get_property(id);
            const std::string* text = std::get_if<std::string>(&value);
            out[f[0]] = text != nullptr ? *text : "(not a text)";
        }
        return out;
    }
    // The report as the page should show it: the fields `given` names with
    // their values, every other field with its text of `column` ("now" is
    // the clock's time, a final "E" the read's error).
    std::map<std::string, std::string> report(const std::map<std::string, std::string>& given, Column column,
                                              const std::string& error = {}) const {
        std::map<std::string, std::string> out;
        for (const test::TableRow& f : fields) {
            std::string text = f[column];
            if (text == "now") text = clock_local_text();
            if (!text.empty() && text.back() == 'E') text.replace(text.size() - 1, 1, error);
            out[f[0]] = text;
        }
        for (const auto& [field, value] : given) {
            EXPECT_TRUE(out.count(field))
                << "no field " << field << " in " << test::table_fixture_path("network_report_fields.tsv");
            out[field] = value;
        }
        return out;
    }
};

TEST_F(NetworkInfo, GoldenReportsReachEveryFieldOfThePage) {
    struct Case {
        const char* fixture;
        std::map<std::string, std::string> fields;
        int tone;
    } cases[] = {
        {"info_wired.json",
         {{"status", "互联网可达"},
          {"summary", "有线网络 · 以太网 · 内网 192.168.1.23"},
          {"adapter_name", "以太网"},
          {"adapter_type", "有线网络"},
          {"link_speed", "1 Gbps"},
          {"profile", "家庭网络 / Private"},
          {"ipv4", "203.0.113.5"},
          {"ipv6", "2001:db8::5"},
          {"internal_ip", "192.168.1.23"},
          {"gateway", "192.168.1.1 / fe80::1"},
          {"dns_servers", "192.168.1.1 / 223.5.5.5"},
          {"public_ip", "203.0.113.5"},
          {"mac_address", "00-15-5D-01-02-03"},
          {"wifi_info", "当前接口不是 Wi-Fi"},
          {"refreshed_at", "2026-03-01 09:15:42"}},
         1},
        // UTF-16 with a byte-order mark, CRLF and an unknown nested key.
        {"info_wifi_utf16.json",
         {{"status", "已连接网络，外网待确认"},
          {"summary", "无线网络 · WLAN · 内网 10.0.0.8"},
          {"adapter_name", "WLAN"},
          {"adapter_type", "无线网络"},
          {"link_speed", "866.7 Mbps"},
          {"profile", "家里的 Wi-Fi / Private"},
          {"ipv4", "未获取"},
          {"ipv6", "2001:db8:1::8"},
          {"internal_ip", "10.0.0.8"},
          {"gateway", "10.0.0.1"},
          {"dns_servers", "10.0.0.1"},
          {"public_ip", "2001:db8:1::8"},
          {"mac_address", "A4-5E-60-11-22-33"},
          {"wifi_info", "SSID 家里的 Wi-Fi · 信号 86% · 制式 802.11ax"},
          {"refreshed_at", "2026-03-01 21:07:05"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        fake.clear_rules();
        read_with(fixture_reply(c.fixture));
        EXPECT_EQ(shown(), report(c.fields, kEmpty));
        EXPECT_EQ(h.window->get_network_info_tone(), c.tone);
        EXPECT_FALSE(h.window->get_network_info_loading());
        EXPECT_EQ(h.window->get_busy_text(), "网络信息已更新");
        EXPECT_FALSE(h.window->get_busy());
        EXPECT_EQ(last_log(), "INFO 已更新网络信息");
    }
}

TEST_F(NetworkInfo, MissingNullAndBlankFieldsReadAsTheirPlaceholders) {
    read_with(fixture_reply("info_status_only.json"));
    EXPECT_EQ(shown(), report({{"status", "互联网可达"}}, kEmpty));
    EXPECT_EQ(h.state()->network_status_level, 1u);

    // null, blanks, a tab and U+3000 are all empty.
    fake.clear_rules();
    read_with(fixture_reply("info_blank_fields.json"));
    auto r = *h.state()->network_report;
    EXPECT_EQ(r.status, "局域网已连接");
    EXPECT_EQ(r.summary, "已读取当前网络信息");
    EXPECT_EQ(r.adapter_name, "未知接口");
    EXPECT_EQ(r.gateway, "未配置");
    EXPECT_EQ(r.ipv4, "未分配");
    EXPECT_EQ(h.state()->network_status_level, 0u);
}

TEST_F(NetworkInfo, InvalidUtf8InAFieldIsReplacedNotFatal) {
    read_with(fixture_reply("info_invalid_utf8.json"));
    EXPECT_EQ(h.window->get_net_info_adapter_name(), "以太网\uFFFD\uFFFD2");
    EXPECT_EQ(h.window->get_net_info_status(), "互联网可达");
    EXPECT_EQ(last_log(), "INFO 已更新网络信息");
}

// The view and the status line read our own Chinese words for the kind of
// failure; the JSON reader's words go to the log alone, in brackets, and
// never with a character the reader cut: the offline script's "未检测到在线
// 网卡" stops the reader at its first byte.
TEST_F(NetworkInfo, FailuresShowTheFailureReport) {
    struct Case {
        const char* name;
        test::FakeReply reply;
        std::string error;       // what the view and the log show
        std::string words_head;  // the reader's words in the log start so
    } cases[] = {
        {"a field that is a number", fixture_reply("info_numeric_field.json"),
         "解析网络信息失败：字段 link_speed 不是文本",
         "invalid type: number, expected a string at field `link_speed`"},
        // The script stopped: its error arrives on standard error, not JSON.
        {"script error", fixture_reply("", "info_script_error.err", 1),
         "解析网络信息失败：第 1 行第 1 列不是有效的 JSON",
         "[json.exception.parse_error.101] parse error at line 1, column 1"},
        // Valid JSON with noise on standard error is not one JSON object.
        {"noise on stderr", fixture_reply("info_wired.json", "info_stderr_noise.err"),
         "解析网络信息失败：第 3 行第 1 列不是有效的 JSON",
         "[json.exception.parse_error.101] parse error at line 3"},
        {"cut off",
         {"{\"status\":\"互联网可达\"", "", 0, 0},
         "解析网络信息失败：内容在第 1 行第 18 列提前结束",
         "[json.exception.parse_error.101]"},
        {"a broken escape",
         {"{\"status\":\"\\x\"}", "", 0, 0},
         "解析网络信息失败：第 1 行第 13 列的字符串无效",
         "[json.exception.parse_error.101]"},
        {"a JSON array",
         {"[\"互联网可达\"]", "", 0, 0},
         "解析网络信息失败：输出不是 JSON 对象",
         "invalid type: array, expected struct NetworkInfoReport"},
        {"no output", {"", "", 0, 0}, "解析网络信息失败：内容为空", "[json.exception.parse_error.101]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_rules();
        read_with(c.reply);
        const auto& s = *h.state();
        ASSERT_EQ(s.log.front().level, "ERROR");
        const std::string& log = s.log.front().message;
        const std::string head = "网络信息读取失败：" + c.error + "（" + c.words_head;
        EXPECT_EQ(log.substr(0, head.size()), head);
        EXPECT_EQ(log.substr(log.size() - std::string("）").size()), "）");
        EXPECT_TRUE(is_valid_utf8(log)) << log;
        EXPECT_EQ(log.find("\uFFFD"), std::string::npos) << log;
        EXPECT_EQ(shown(), report({}, kFailed, c.error));
        EXPECT_EQ(h.window->get_network_info_tone(), 3);
        EXPECT_EQ(h.window->get_busy_text(), "网络信息读取失败");
        EXPECT_EQ(s.running_tasks, 0u);
        EXPECT_FALSE(s.network_info_running);
    }
    const NetworkInfoResult flag = parse_network_info("{\"status\":\"x\",\"profile\":true}");
    EXPECT_EQ(flag.error, "解析网络信息失败：字段 profile 不是文本");
    EXPECT_EQ(flag.detail, "invalid type: boolean, expected a string at field `profile`");
}

TEST_F(NetworkInfo, WithoutPowerShellTheStartFailureIsShown) {
    // No stand-in: powershell.exe does not exist on this machine.
    test::make_next_windows_program_missing();
    h.window->fire_refresh_network_info();
    h.settle();
    const std::string error = os_error_text(oserr::kFileNotFound);
    EXPECT_EQ(h.window->get_net_info_summary(), "无法读取当前网络信息：" + error);
    EXPECT_EQ(last_log(), "ERROR 网络信息读取失败：" + error);
    EXPECT_EQ(h.window->get_network_info_tone(), 3);
}

TEST_F(NetworkInfo, OneReadAtATimeAndTheViewShowsItLoading) {
    install();
    fake.answer("powershell.exe", "", fixture_reply("info_wired.json"));
    h.window->fire_refresh_network_info();
    EXPECT_EQ(h.state()->network_view, NetworkView::Information);
    EXPECT_TRUE(h.window->get_network_info_loading());
    EXPECT_TRUE(h.window->get_busy());
    EXPECT_EQ(h.window->get_busy_text(), "正在读取网络信息...");
    EXPECT_EQ(h.state()->running_tasks, 1u);

    h.window->fire_refresh_network_info();
    h.window->fire_open_network_tool(0);  // opening the view starts a read too
    EXPECT_EQ(h.pending_workers(), 1u);
    EXPECT_EQ(h.state()->running_tasks, 1u);

    h.settle();
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_EQ(h.window->get_net_info_status(), "互联网可达");
}

TEST_F(NetworkInfo, AReadWhoseWorkerCannotStartFailsAtOnce) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.window->fire_refresh_network_info();
    EXPECT_EQ(h.window->get_net_info_summary(), "无法读取当前网络信息：" + h.thread_error);
    EXPECT_FALSE(h.window->get_network_info_loading());
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(NetworkInfo, AResultForAClosedWindowIsDropped) {
    install();
    fake.answer("powershell.exe", "", fixture_reply("info_wired.json"));
    h.window->fire_refresh_network_info();
    h.close_window();
    h.settle();
    EXPECT_TRUE(h.state()->network_info_running);
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_EQ(h.state()->network_report->status, "尚未读取");
}

TEST(NetworkStatusLevel, ByTheWordsOfTheStatus) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"互联网可达", 1}, {"已连接网络，外网待确认", 2}, {"未配置默认网关", 3}, {"读取失败", 3},
        {"尚未读取", 4},   {"局域网已连接", 0},           {"网络状态未知", 0},   {"", 0},
    };
    for (const auto& [status, level] : cases) EXPECT_EQ(network_status_level(status), level) << status;
}

}  // namespace
}  // namespace brenvo
