#include "backend/network/network_diagnosis.h"

#include <gtest/gtest.h>

#include "backend/repair/repair_commands.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "unit/network_test_support.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::fixture_reply;

std::string repeat(std::string_view piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

TEST(DiagnosisDetailText, CondensedByCharactersAndUnicodeBlanks) {
    const std::string chars180 = repeat("网", 180);
    struct Case {
        const char* name;
        std::string text;
        std::string detail;
    } cases[] = {
        {"180 characters stay whole", chars180, chars180},
        {"181 characters are cut after 180", chars180 + "络", chars180 + "..."},
        {"200 characters on one line", repeat("检测", 100), repeat("检测", 90) + "..."},
        {"lines trimmed and joined, blank ones dropped", "  第一行  \r\n\r\n\t第二行\n   \n第三行\r\n",
         "第一行；第二行；第三行"},
        {"ideographic spaces around it", "\u3000\u3000拒绝访问。\u3000\n\u3000", "拒绝访问。"},
        {"the joined text counts, separators included", repeat("a", 179) + "\nb", repeat("a", 179) + "；..."},
        {"empty output", "", "未返回详细信息"},
        {"only blank lines", "\r\n  \n\u3000\n\t", "未返回详细信息"},
    };
    for (const Case& c : cases) EXPECT_EQ(diagnosis_detail_text(c.text), c.detail) << c.name;
}

struct DiagnosisChecks : ::testing::Test {
    test::FakePrograms fake;
    DiagnosisChecks() { fake.install(); }
};

TEST_F(DiagnosisChecks, AnUnknownItemRunsNothing) {
    CommandResult r = run_diagnosis_check("wifi");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "未知网络诊断项：wifi");
    EXPECT_TRUE(fake.calls().empty());
}

// Texts each check script holds, so that the fake can tell them apart.
constexpr const char* kAdapterCheck = "未检测到已连接的网络适配器";
constexpr const char* kIpConfigCheck = "在线网卡未获取有效 IPv4 地址";
constexpr const char* kGatewayCheck = "默认网关可达：";
constexpr const char* kDnsCheck = "未返回 A 记录";
constexpr const char* kInternetCheck = "无法连接外网节点";
constexpr const char* kProxyCheck = "未检测到已启用的系统代理";
constexpr const char* kProxyReset = "'winhttp', 'reset', 'proxy'";

const std::vector<std::string> kOkDetails = {
    "检测到在线网卡：以太网、WLAN",
    "IPv4 配置正常：以太网：192.168.1.23；WLAN：192.168.1.57",
    "默认网关可达：192.168.1.1",
    "DNS 解析正常：www.baidu.com -> 110.242.68.66、110.242.68.3",
    "外网连通正常：1.1.1.1，平均延迟 21.5 ms",
    "未检测到已启用的系统代理或 WinHTTP 代理",
};
const char* const kRepairDetail =
    "Windows IP 配置；以太网适配器 以太网:；连接特定的 DNS 后缀 . . . . . . . : lan；IPv4 地址 . . . . . . . "
    ". . . . . : "
    "192.168.1.23";

struct Diagnosis : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    std::vector<std::string> status_lines;  // busy_text as it changed

    Diagnosis() {
        fake.install();
        h.install_handlers();
        h.window->add_property_observer([this](ui::PropertyId id) {
            if (id != ui::PropertyId::busy_text || !h.window) return;
            const std::string& text = h.window->get_busy_text();
            if (status_lines.empty() || status_lines.back() != text) status_lines.push_back(text);
        });
    }

    // The gateway and the proxy abnormal, the other four normal.
    void answer_two_abnormal() {
        fake.answer("powershell.exe", kAdapterCheck, fixture_reply("check_adapter_ok.txt"));
        fake.answer("powershell.exe", kIpConfigCheck, fixture_reply("check_ip_config_ok.txt"));
        fake.answer("powershell.exe", kGatewayCheck, fixture_reply("", "check_gateway_unreachable.err", 1));
        fake.answer("powershell.exe", kDnsCheck, fixture_reply("check_dns_ok.txt"));
        fake.answer("powershell.exe", kInternetCheck, fixture_reply("check_internet_ok.txt"));
        fake.answer("powershell.exe", kProxyCheck, fixture_reply("", "check_proxy_found.err", 1));
    }
    void diagnose() {
        h.window->fire_diagnose_network();
        h.settle();
    }
    std::vector<std::uint32_t> states() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : h.window->get_diagnosis_rows())
            out.push_back(static_cast<std::uint32_t>(r.state));
        return out;
    }
    std::string detail(std::size_t row) const { return h.window->get_diagnosis_rows().at(row).detail; }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
    // The repairs and re-checks as they ran: program and the text that tells them apart.
    std::vector<std::string> programs_run() {
        std::vector<std::string> out;
        for (const auto& c : fake.calls()) {
            std::string what = c.program;
            const std::string arg = c.last_arg();
            for (const char* mark : {kAdapterCheck, kIpConfigCheck, kGatewayCheck, kDnsCheck, kInternetCheck,
                                     kProxyCheck, kProxyReset, "ipconfig /release & ipconfig /renew"})
                if (arg.find(mark) != std::string::npos) what += std::string(" ") + mark;
            out.push_back(what);
        }
        return out;
    }
};

TEST_F(Diagnosis, AFullRunChecksEachItemInTurn) {
    answer_two_abnormal();
    h.window->fire_diagnose_network();
    EXPECT_EQ(h.window->get_network_view_index(), 2);
    EXPECT_TRUE(h.window->get_network_diagnosing());
    EXPECT_EQ(states(), (std::vector<std::uint32_t>(6, 0)));
    EXPECT_EQ(detail(0), "等待检测");
    EXPECT_EQ(h.window->get_diagnosis_stage_text(), "正在逐项诊断网络...");
    EXPECT_EQ(h.window->get_diagnosis_status_text(), "正在逐项诊断网络...");
    EXPECT_EQ(h.state()->running_tasks, 1u);
    h.settle();

    EXPECT_EQ(status_lines,
              (std::vector<std::string>{"正在诊断网络...", "正在诊断：网络适配器", "网络适配器 正常",
                                        "正在诊断：IP 地址配置", "IP 地址配置 正常", "正在诊断：默认网关",
                                        "默认网关 异常", "正在诊断：DNS 解析", "DNS 解析 正常",
                                        "正在诊断：外网连通性", "外网连通性 正常", "正在诊断：系统代理",
                                        "系统代理 异常", "已诊断 6 项，发现 2 项异常"}));
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 3, 2, 2, 3}));
    const auto& rows = h.window->get_diagnosis_rows();
    for (std::size_t i : {0, 1, 3, 4}) {
        EXPECT_EQ(rows[i].detail, kOkDetails[i]) << i;
        EXPECT_EQ(rows[i].status_text, "正常") << i;
    }
    EXPECT_EQ(rows[2].detail, "默认网关不可达：192.168.1.1");
    EXPECT_EQ(rows[5].detail, "检测到代理配置：系统代理 127.0.0.1:7890；WinHTTP 代理非直连");
    EXPECT_EQ(rows[5].status_text, "异常");
    EXPECT_TRUE(rows[2].can_repair);
    EXPECT_TRUE(h.window->get_diagnosis_can_repair());
    EXPECT_EQ(h.window->get_diagnosis_abnormal_count(), 2);
    EXPECT_EQ(h.window->get_diagnosis_stage_text(),
              "网络适配器：正常 - " + kOkDetails[0] + "\nIP 地址配置：正常 - " + kOkDetails[1] +
                  "\n默认网关：异常 - 默认网关不可达：192.168.1.1\nDNS 解析：正常 - " + kOkDetails[3] +
                  "\n外网连通性：正常 - " + kOkDetails[4] +
                  "\n系统代理：异常 - 检测到代理配置：系统代理 127.0.0.1:7890；WinHTTP 代理非直连");
    EXPECT_FALSE(h.window->get_network_diagnosing());
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_EQ(last_log(), "INFO 已诊断 6 项，发现 2 项异常");
    EXPECT_EQ(
        programs_run(),
        (std::vector<std::string>{
            std::string("powershell.exe ") + kAdapterCheck, std::string("powershell.exe ") + kIpConfigCheck,
            std::string("powershell.exe ") + kGatewayCheck, std::string("powershell.exe ") + kDnsCheck,
            std::string("powershell.exe ") + kInternetCheck, std::string("powershell.exe ") + kProxyCheck}));
}

TEST_F(Diagnosis, RunsExcludeEachOtherAndThemselves) {
    answer_two_abnormal();
    h.window->fire_diagnose_network();
    // Checks under way: their results are posted, not yet applied.
    h.run_workers();
    h.window->fire_diagnose_network();
    h.window->fire_repair_network();
    h.window->fire_repair_diagnosis_item(2);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->running_tasks, 1u);
    h.settle();
    EXPECT_EQ(fake.calls().size(), 6u);

    // A repair running: neither a diagnosis nor another repair starts.
    h.window->fire_repair_diagnosis_item(2);
    EXPECT_EQ(h.pending_workers(), 1u);
    const std::string status = h.state()->status_text;
    h.window->fire_diagnose_network();
    h.window->fire_repair_network();
    h.window->fire_repair_diagnosis_item(5);
    EXPECT_EQ(h.pending_workers(), 1u);
    EXPECT_EQ(h.state()->status_text, status);
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 4, 2, 2, 3}));
    EXPECT_EQ(h.state()->running_tasks, 1u);
}

TEST_F(Diagnosis, RowsThatCannotBeRepairedAreIgnoredSilently) {
    answer_two_abnormal();
    diagnose();
    const std::string status = h.state()->status_text;
    for (int row : {0, -1, 6, 1000}) h.window->fire_repair_diagnosis_item(row);
    h.state()->diagnosis_items[5].repair_action.reset();
    h.window->fire_repair_diagnosis_item(5);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->status_text, status);
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 3, 2, 2, 3}));
}

TEST_F(Diagnosis, RepairingOneRowRechecksOnlyThatRow) {
    answer_two_abnormal();
    diagnose();
    fake.clear_rules();
    fake.clear_calls();
    status_lines.clear();
    fake.answer("cmd", "ipconfig /renew", fixture_reply("repair_ip_renew.txt"));
    fake.answer("powershell.exe", kGatewayCheck, fixture_reply("check_gateway_ok.txt"));

    h.window->fire_repair_diagnosis_item(2);
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 4, 2, 2, 3}));
    EXPECT_EQ(detail(2), "正在执行刷新配置...");
    EXPECT_EQ(h.window->get_diagnosis_rows()[2].status_text, "修复中");
    EXPECT_TRUE(h.window->get_network_repairing());
    EXPECT_FALSE(h.window->get_diagnosis_can_repair());
    h.settle();

    EXPECT_EQ(programs_run(), (std::vector<std::string>{"cmd ipconfig /release & ipconfig /renew",
                                                        std::string("powershell.exe ") + kGatewayCheck}));
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 5, 2, 2, 3}));
    EXPECT_EQ(detail(2), std::string(kRepairDetail) + "；复查通过：默认网关可达：192.168.1.1");
    EXPECT_EQ(h.window->get_diagnosis_rows()[2].status_text, "已修复");
    EXPECT_EQ(status_lines, (std::vector<std::string>{"正在修复：默认网关", "默认网关 已修复"}));
    EXPECT_EQ(last_log(), "INFO 默认网关 已修复");
    EXPECT_EQ(h.window->get_diagnosis_status_text(), "已诊断 6 项，发现 1 项异常");
    EXPECT_FALSE(h.window->get_network_repairing());
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(Diagnosis, OneClickRepairRunsEveryAbnormalRowsRepairInOrder) {
    // ip_config abnormal too: its repair and the gateway's are the same action.
    fake.answer("powershell.exe", kIpConfigCheck, fixture_reply("", "check_ip_config_failed.err", 1));
    answer_two_abnormal();
    diagnose();
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 3, 3, 2, 2, 3}));
    fake.clear_rules();
    fake.clear_calls();
    status_lines.clear();
    fake.answer("cmd", "ipconfig /renew", fixture_reply("repair_ip_renew.txt"));
    fake.answer("powershell.exe", kProxyReset, {"系统代理已重置\r\n", "", 0, 0});
    fake.answer("powershell.exe", kIpConfigCheck, fixture_reply("check_ip_config_ok.txt"));
    fake.answer("powershell.exe", kGatewayCheck, fixture_reply("check_gateway_ok.txt"));
    fake.answer("powershell.exe", kProxyCheck, fixture_reply("check_proxy_ok.txt"));

    h.window->fire_repair_network();
    EXPECT_EQ(h.state()->status_text, "正在修复 3 个网络异常项...");
    EXPECT_TRUE(h.window->get_network_repairing());
    h.settle();

    EXPECT_EQ(
        programs_run(),
        (std::vector<std::string>{
            "cmd ipconfig /release & ipconfig /renew", std::string("powershell.exe ") + kIpConfigCheck,
            "cmd ipconfig /release & ipconfig /renew", std::string("powershell.exe ") + kGatewayCheck,
            std::string("powershell.exe ") + kProxyReset, std::string("powershell.exe ") + kProxyCheck}));
    EXPECT_EQ(status_lines, (std::vector<std::string>{
                                "正在修复 3 个网络异常项...", "正在修复：IP 地址配置", "IP 地址配置 已修复",
                                "正在修复：默认网关", "默认网关 已修复", "正在修复：系统代理",
                                "系统代理 已修复", "已诊断 6 项，3 项已修复，当前无异常"}));
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 5, 5, 2, 2, 5}));
    EXPECT_EQ(detail(5), "系统代理已重置；复查通过：未检测到已启用的系统代理或 WinHTTP 代理");
    EXPECT_EQ(last_log(), "INFO 已诊断 6 项，3 项已修复，当前无异常");
    EXPECT_EQ(h.window->get_log_rows()[1].message, "系统代理 已修复");
    EXPECT_FALSE(h.window->get_network_repairing());
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(Diagnosis, FailedRepairsAndRechecksLeaveTheRowAbnormalWithTheirText) {
    answer_two_abnormal();
    diagnose();
    fake.clear_rules();
    status_lines.clear();
    // The gateway's repair fails; the proxy's runs but the check still finds a proxy.
    fake.answer("cmd", "ipconfig /renew", fixture_reply("repair_denied.txt", "", 1));
    fake.answer("powershell.exe", kProxyReset, {"系统代理已重置", "", 0, 0});
    fake.answer("powershell.exe", kProxyCheck, fixture_reply("", "check_proxy_found.err", 1));

    h.window->fire_repair_network();
    h.settle();
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 3, 2, 2, 3}));
    EXPECT_EQ(detail(2), "请求的操作需要提升。");
    EXPECT_EQ(detail(5),
              "修复已执行，但复查仍异常：检测到代理配置：系统代理 127.0.0.1:7890；WinHTTP 代理非直连");
    EXPECT_EQ(status_lines, (std::vector<std::string>{"正在修复 2 个网络异常项...", "正在修复：默认网关",
                                                      "默认网关 修复失败", "正在修复：系统代理",
                                                      "系统代理 修复失败", "已诊断 6 项，发现 2 项异常"}));
    const auto& log = h.state()->log;
    EXPECT_EQ(
        log[1].level + " " + log[1].message,
        "ERROR 系统代理 修复失败：修复已执行，但复查仍异常：检测到代理配置：系统代理 127.0.0.1:7890；WinHTTP "
        "代理非直连");
    EXPECT_EQ(log[2].level + " " + log[2].message, "ERROR 默认网关 修复失败：请求的操作需要提升。");
    EXPECT_TRUE(h.window->get_diagnosis_can_repair());

    // One row, whose repair program cannot even start.
    fail_next_process_starts_for_testing(oserr::kAccessDenied);
    h.window->fire_repair_diagnosis_item(2);
    h.settle();
    EXPECT_EQ(detail(2), os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(last_log(), "ERROR 默认网关 修复失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(Diagnosis, OneClickRepairWithNothingAbnormalStartsNothing) {
    h.window->fire_repair_network();
    EXPECT_EQ(h.state()->status_text, "没有需要修复的网络诊断项");
    EXPECT_EQ(h.window->get_busy_text(), "没有需要修复的网络诊断项");
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.window->get_network_repairing());
    EXPECT_TRUE(h.state()->log.empty());
}

TEST_F(Diagnosis, RunsWhoseWorkerCannotStartEndAtOnce) {
    answer_two_abnormal();
    diagnose();
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.window->fire_repair_diagnosis_item(2);
    EXPECT_EQ(states(), (std::vector<std::uint32_t>{2, 2, 3, 2, 2, 3}));
    EXPECT_EQ(detail(2), h.thread_error);
    EXPECT_EQ(last_log(), "ERROR 默认网关 修复失败：" + h.thread_error);
    h.window->fire_repair_network();
    EXPECT_EQ(last_log(), "ERROR 网络修复失败：" + h.thread_error);
    h.window->fire_diagnose_network();
    EXPECT_EQ(last_log(), "ERROR 网络诊断失败：" + h.thread_error);
    EXPECT_FALSE(h.window->get_network_diagnosing());
    EXPECT_FALSE(h.window->get_network_repairing());
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.window->get_busy());
}

TEST_F(Diagnosis, TasksForAClosedWindowChangeNothing) {
    answer_two_abnormal();
    h.window->fire_diagnose_network();
    h.close_window();
    h.settle();
    auto s = h.state();
    EXPECT_TRUE(s->diagnosis_running);
    EXPECT_EQ(s->running_tasks, 1u);
    for (const auto& item : s->diagnosis_items) EXPECT_EQ(item.state, 0u);
}

}  // namespace
}  // namespace brenvo
