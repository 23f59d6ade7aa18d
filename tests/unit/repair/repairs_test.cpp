#include "backend/repair/repairs.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>

#include "backend/repair/repair_catalogue.h"
#include "backend/repair/repair_commands.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "window/ports/log.h"
#include "window/ports/repair.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using Args = std::vector<std::string>;

constexpr std::string_view kWrapperHead =
    "$OutputEncoding = [Console]::OutputEncoding = [System.Text.Encoding]::UTF8; & {\n";

constexpr std::string_view kFrameHead = R"ps(function Invoke-Tool {
    param([string]$File, [string[]]$Arguments = @())
    $lines = & $File @Arguments 2>&1 | ForEach-Object { "$_" }
    [pscustomobject]@{ Code = $LASTEXITCODE; Text = ($lines -join "`n").Trim() }
}
function Assert-Tool {
    param($Result, [int]$Highest = 0)
    if ($Result.Code -lt 0 -or $Result.Code -gt $Highest) {
        if ($Result.Text) { throw $Result.Text }
        throw "命令执行失败，退出码 $($Result.Code)"
    }
    $Result.Text
}
function Restart-ServiceOrStart {
    param($Service, [string]$StartErrors = 'Stop')
    if ($Service.Status -eq 'Running') {
        Restart-Service -InputObject $Service -Force -ErrorAction Stop
    } else {
        Start-Service -InputObject $Service -ErrorAction $StartErrors
    }
}
try {
)ps";

constexpr std::string_view kFrameTail = R"ps(
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
}
})ps";

std::string powershell_argument(std::string_view body) {
    std::string s(kWrapperHead);
    s.append(kFrameHead);
    s.append(body);
    s.append(kFrameTail);
    return s;
}

Args powershell_args(std::string_view body) {
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", powershell_argument(body)};
}

std::size_t row_of(std::string_view id) {
    const auto& actions = repair_catalogue();
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].id == id) return i;
    ADD_FAILURE() << "no action " << id;
    return 0;
}

TEST(RepairCatalogue, UniqueIdsEachWithExactlyOneCommand) {
    std::set<std::string_view> ids;
    for (const auto& a : repair_catalogue()) ids.insert(a.id);
    EXPECT_EQ(ids.size(), kRepairActionCount);
    std::multiset<std::string_view> commands;
    for (const auto& c : repair_command_table()) {
        commands.insert(c.id);
        EXPECT_TRUE(ids.count(c.id)) << c.id << " has a command but no action";
        EXPECT_FALSE(c.text.empty()) << c.id;
    }
    for (std::string_view id : ids) EXPECT_EQ(commands.count(id), 1u) << id;
}

struct RepairCommands : ::testing::Test {
    test::FakePrograms fake;
    RepairCommands() { fake.install(); }
};

TEST_F(RepairCommands, UnknownIdNeverReachesAProcess) {
    for (std::string_view id : {"", "DNS_FLUSH", "dns_flush ", "清理 DNS 缓存", "format_c"}) {
        CommandResult r = repair_action_command(id);
        ASSERT_FALSE(r.ok()) << id;
        EXPECT_EQ(r.error().text, "未知的修复操作：" + std::string(id));
        EXPECT_FALSE(repair_command_spec(id).has_value());
    }
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(RepairCommands, CommandLinesRunThroughCmdAfterTheConsoleSwitchesToUtf8) {
    struct Case {
        const char* id;
        const char* line;
    } cases[] = {
        {"dns_flush", "ipconfig /flushdns"},
        {"winsock_reset", "netsh winsock reset"},
        {"ip_reset", "netsh int ip reset"},
        {"sfc", "sfc /scannow"},
        {"dism", "DISM /Online /Cleanup-Image /RestoreHealth"},
        {"arp_flush", "arp -d *"},
        {"firewall_reset", "netsh advfirewall reset"},
        {"ip_renew", "ipconfig /release & ipconfig /renew"},
        {"power_plan_reset", "powercfg -restoredefaultschemes"},
    };
    for (const Case& c : cases) {
        fake.clear_calls();
        EXPECT_TRUE(repair_action_command(c.id).ok()) << c.id;
        auto calls = fake.calls();
        ASSERT_EQ(calls.size(), 1u) << c.id;
        EXPECT_EQ(calls[0].program, "cmd");
        EXPECT_EQ(calls[0].args, (Args{"/C", std::string("chcp 65001 >nul & ") + c.line})) << c.id;
    }
}

TEST_F(RepairCommands, EveryActionHandsItsCommandOverExactlyOnce) {
    for (const auto& entry : repair_command_table()) {
        SCOPED_TRACE(std::string(entry.id));
        fake.clear_calls();
        CommandResult r = repair_action_command(entry.id);
        EXPECT_TRUE(r.ok());
        auto calls = fake.calls();
        ASSERT_EQ(calls.size(), 1u);
        if (entry.kind == RepairCommandKind::CmdLine) {
            EXPECT_EQ(calls[0].program, "cmd");
            EXPECT_EQ(calls[0].args, (Args{"/C", "chcp 65001 >nul & " + std::string(entry.text)}));
        } else {
            EXPECT_EQ(calls[0].program, "powershell.exe");
            EXPECT_EQ(calls[0].args, powershell_args(entry.text));
        }
    }
}

TEST_F(RepairCommands, GoldenScripts) {
    struct Case {
        const char* id;
        std::string_view body;
    } cases[] = {
        {"time_resync", R"ps(Start-Service -Name 'w32time' -ErrorAction SilentlyContinue
Assert-Tool (Invoke-Tool 'w32tm' @('/resync', '/force')))ps"},
        {"hosts_restore", R"ps($hosts = Join-Path $env:SystemRoot 'System32\drivers\etc\hosts'
if (-not (Test-Path -LiteralPath $hosts -PathType Leaf)) { throw '未找到 hosts 文件' }
$backup = $hosts + '.bak.' + (Get-Date -Format 'yyyyMMddHHmmss')
if (Test-Path -LiteralPath $backup) { throw "备份文件已存在：$backup" }
Copy-Item -LiteralPath $hosts -Destination $backup -ErrorAction Stop
$lines = @(
    '# Copyright (c) 1993-2009 Microsoft Corp.',
    '# Restored by Brenvo.',
    '',
    '127.0.0.1 localhost',
    '::1 localhost'
)
Set-Content -LiteralPath $hosts -Value $lines -Encoding Ascii -ErrorAction Stop
"hosts 已恢复默认内容，备份文件：$backup")ps"},
        // Counts only the queue files that are gone afterwards.
        {"spooler_reset", R"ps($queue = Join-Path $env:SystemRoot 'System32\spool\PRINTERS'
Stop-Service -Name 'Spooler' -Force -ErrorAction Stop
Start-Sleep -Milliseconds 800
$removed = 0
foreach ($item in @(Get-ChildItem -LiteralPath $queue -Force -ErrorAction SilentlyContinue)) {
    Remove-Item -LiteralPath $item.FullName -Force -Recurse -ErrorAction SilentlyContinue
    if (-not (Test-Path -LiteralPath $item.FullName)) { $removed++ }
}
Start-Service -Name 'Spooler' -ErrorAction Stop
"打印后台服务已重置，清理队列文件 $removed 个")ps"},
    };
    for (const Case& c : cases) {
        fake.clear_calls();
        repair_action_command(c.id);
        auto calls = fake.calls_of("powershell.exe");
        ASSERT_EQ(calls.size(), 1u) << c.id;
        EXPECT_EQ(calls[0].args, powershell_args(c.body)) << c.id;
    }
}

struct RepairFlow : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    RepairFlow() {
        fake.install();
        h.install_handlers();
    }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
    void confirm(std::string_view id) {
        h.repair().fire_request_repair_action(static_cast<int>(row_of(id)));
        h.repair().fire_run_repair_action();
    }
};

TEST_F(RepairFlow, RequestShowsTheConfirmationAndCancelRunsNothing) {
    h.repair().fire_request_repair_action(3);
    EXPECT_EQ(h.state()->pending_repair_action, std::optional<std::size_t>(3));
    EXPECT_TRUE(h.repair().get_repair_confirm_open());
    EXPECT_EQ(h.repair().get_repair_confirm_title(), "系统文件检查");
    EXPECT_EQ(h.repair().get_repair_confirm_action(),
              "将运行 SFC 扫描系统受保护文件，并尝试自动修复损坏项。");
    EXPECT_EQ(h.repair().get_repair_confirm_effect(),
              "适合系统组件缺失、命令报错、资源管理器异常、某些 Windows 功能打不开等问题。");
    EXPECT_EQ(h.repair().get_repair_confirm_feedback(),
              "过程可能持续较久，占用磁盘和 CPU；扫描期间界面可能卡顿，但不会主动断网。");
    EXPECT_EQ(h.repair().get_repair_confirm_caution(),
              "建议管理员权限；执行完成后请查看结果，部分修复需要重启后才会完全生效。");
    EXPECT_TRUE(fake.calls().empty());

    h.repair().fire_cancel_repair_action();
    EXPECT_FALSE(h.repair().get_repair_confirm_open());
    EXPECT_FALSE(h.state()->pending_repair_action.has_value());
    h.repair().fire_run_repair_action();
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    h.settle();
    EXPECT_TRUE(fake.calls().empty());
}

// A row outside the catalogue changes nothing: a closed dialog stays closed,
// an open one keeps its action. Each row starts from a closed dialog, so a
// failure names the row that caused it.
TEST_F(RepairFlow, RowsOutsideTheCatalogueChangeNothing) {
    const int past_the_end = static_cast<int>(repair_catalogue().size());
    for (int row : {past_the_end, past_the_end + 1, -1, 1000, std::numeric_limits<int>::min(),
                    std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(row);
        h.repair().fire_request_repair_action(row);
        EXPECT_FALSE(h.repair().get_repair_confirm_open());
        EXPECT_FALSE(h.state()->pending_repair_action.has_value());
        h.repair().fire_cancel_repair_action();

        h.repair().fire_request_repair_action(0);
        h.repair().fire_request_repair_action(row);
        EXPECT_TRUE(h.repair().get_repair_confirm_open());
        EXPECT_EQ(h.state()->pending_repair_action, std::optional<std::size_t>(0));
        EXPECT_EQ(h.repair().get_repair_confirm_title(), repair_catalogue()[0].title);
        h.repair().fire_cancel_repair_action();
    }
    h.repair().fire_run_repair_action();
    h.settle();
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(RepairFlow, ConfirmedActionRunsOnAWorkerAndReportsCompletion) {
    confirm("dns_flush");
    EXPECT_FALSE(h.repair().get_repair_confirm_open());
    EXPECT_FALSE(h.state()->pending_repair_action.has_value());
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在执行修复...");
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_TRUE(fake.calls().empty());  // nothing runs on the UI thread

    h.settle();
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"/C", "chcp 65001 >nul & ipconfig /flushdns"}));
    EXPECT_EQ(h.state()->status_text, "清理 DNS 缓存 已完成");
    EXPECT_EQ(last_log(), "INFO 清理 DNS 缓存 已完成");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "清理 DNS 缓存 已完成");
    ASSERT_FALSE(h.log().get_log_rows().empty());
    EXPECT_EQ(h.log().get_log_rows()[0].level, "INFO");
    EXPECT_EQ(h.log().get_log_rows()[0].message, "清理 DNS 缓存 已完成");
}

TEST_F(RepairFlow, FailuresCarryTheToolsOwnText) {
    const std::string utf16_denied("\xFF\xFE\xD2\x62\xDD\x7E\xBF\x8B\xEE\x95\x02\x30\r\0\n\0",
                                   16);  // "拒绝访问。\r\n"
    struct Case {
        const char* id;
        const char* program;
        test::FakeReply reply;
        const char* log;
    } cases[] = {
        {"winsock_reset", "cmd", {utf16_denied, "", 1, 0}, "ERROR 重置 Winsock 失败：拒绝访问。"},
        {"sfc", "cmd", {"", "", 5, 0}, "ERROR 系统文件检查 失败：命令执行失败，退出码 5"},
        {"hosts_restore",
         "powershell.exe",
         {"", "未找到 hosts 文件\r\n", 1, 0},
         "ERROR 恢复 Hosts 默认状态 失败：未找到 hosts 文件"},
        {"audio_reset",
         "powershell.exe",
         {"正在停止服务\n", "拒绝访问\n", 1, 0},
         "ERROR 重置音频服务 失败：正在停止服务\n\n拒绝访问"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        fake.clear_rules();
        fake.answer(c.program, "", c.reply);
        confirm(c.id);
        h.settle();
        EXPECT_EQ(h.state()->status_text, "修复失败");
        EXPECT_EQ(h.shell().get_busy_text(), "修复失败");
        EXPECT_EQ(last_log(), c.log);
        EXPECT_EQ(h.state()->running_tasks, 0u);
    }
}

TEST_F(RepairFlow, ProgramThatCannotStartIsAFailureWithTheSystemsText) {
    confirm("explorer_restart");
    fail_next_process_starts_for_testing(5);
    h.settle();
    EXPECT_EQ(last_log(), "ERROR 重启资源管理器 失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(RepairFlow, TwoConfirmedActionsRunSideBySideAndBusyLastsUntilBoth) {
    confirm("dns_flush");
    confirm("arp_flush");
    EXPECT_EQ(h.state()->running_tasks, 2u);
    ASSERT_EQ(h.pending_workers(), 2u);

    h.run_next_worker();
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.state()->status_text, "清理 DNS 缓存 已完成");

    h.settle();
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
    EXPECT_EQ(h.state()->status_text, "清理 ARP 缓存 已完成");
}

}  // namespace
}  // namespace brenvo
