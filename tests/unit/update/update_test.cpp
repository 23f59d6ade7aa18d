#include "backend/update/update.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "backend/frame/window_shell.h"
#include "backend/update/update_flow.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_http.h"
#include "fakes/fake_native_window.h"
#include "fakes/trusting_verifier.h"
#include "platform/signature.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::BackendTest;
using test::FakeHttp;

// ---- Versions

TEST(UpdateVersion, OffersComparedWithAVersion) {
    struct Case {
        const char* offer;
        bool newer;
    };
    const Case cases[] = {
        {"1.0", false},   {"v1.0.0", false}, {"1.0.0-beta", false}, {"1.0.0.0.0", false}, {"", false},
        {"0.9.9", false}, {"1.0.1", true},   {"V1.0.0.1", true},    {"2", true},          {"2.x", true},
        {"vv1.2", true},  {" 1.1 ", true},   {"\u30001.1\t", true}, {"+1.+1", true},      {"1. 1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(version_is_newer(c.offer, "1.0.0"), c.newer) << "offer '" << c.offer << "'";
    }
}

TEST(UpdateVersion, ParsesEachNumberOnItsOwn) {
    using V = std::vector<std::uint64_t>;
    EXPECT_EQ(version_parts(""), V{0});
    EXPECT_EQ(version_parts("vVv3.+4.5a. 6"), (V{3, 4, 0, 0}));
    EXPECT_EQ(version_parts("18446744073709551615.18446744073709551616"), (V{18446744073709551615ull, 0}));
    EXPECT_EQ(version_parts("1..2."), (V{1, 0, 2, 0}));
    EXPECT_EQ(version_parts("-1.++2"), (V{0, 0}));
}

// ---- Release notes

TEST(UpdateReleaseNotes, GoldenConversions) {
    struct Case {
        const char* name;
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"item closed", "<p>A&amp;B</p><br/><ul><li>x</li></ul>", "A&B\n\n\u2022 x"},
        {"item left open", "<p>A&amp;B</p><br/><ul><li>x</ul>", "A&B\n\n\u2022 x"},
        {"two items", "<ul><li>one</li><li>two</li></ul>", "\u2022 one\n\n\u2022 two"},
        {"break tags", "a<br>b<BR />c<br/>d<DIV class=\"x\">e</div>", "a\nb\ncd\ne"},
        {"space after the slash", "a</ p>b< / li >c", "a\nb\nc"},
        {"headings and rows", "<h2>T</h2><table><tr><td>1</td><td>2</td></tr></table>", "T\n\n12"},
        {"scripts and styles", "a<script>alert(1)</script>b<STYLE>p{}</StYlE>c<scripts>x</script>d", "abcd"},
        {"unclosed script cuts", "keep<script>lost</scrip>lost", "keep"},
        {"entities", "&#65;&#x4E2D;&#X41;&lt;b&gt;&quot;&apos;&mdash;&ndash;&hellip;&middot;",
         "A\u4E2DA<b>\"'\u2014\u2013\u2026\u00B7"},
        {"unknown entities stay", "&unknown; &AMP; &#xD800; &#1114112; &#x; &#12a;",
         "&unknown; &AMP; &#xD800; &#1114112; &#x; &#12a;"},
        {"ampersand without semicolon", "R&D", "R&D"},
        {"entity after a failed one", "&x &amp;", "&x &"},
        {"nbsp collapses", "a&nbsp;&nbsp; b", "a b"},
        {"white space and blank lines", "\n\n  a \u3000  b  \r\n\n\n c \n\n", "a b\n\nc"},
        {"text ends inside a tag", "a<b c", "ab c"},
        {"lone closing angle", "a > b", "a > b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html_to_text(c.html), c.text) << c.name;
    }
}

TEST(UpdateReleaseNotes, RemoveTagBlocksRepeatsUntilNoneIsLeft) {
    EXPECT_EQ(remove_tag_blocks("a<SCRIPT>1</script>b<script>2</SCRIPT>c", "script"), "abc");
    EXPECT_EQ(remove_tag_blocks("a<script>1</script", "script"), "a");
    EXPECT_EQ(remove_tag_blocks("plain", "script"), "plain");
}

// The rule as written: delete the first block, then search again from the start.
std::string remove_tag_blocks_by_the_rule(std::string text, const std::string& name) {
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (;;) {
        const std::string l = lower(text);
        const std::size_t start = l.find("<" + name);
        if (start == std::string::npos) return text;
        const std::size_t end = l.find("</" + name + ">", start);
        if (end == std::string::npos) return text.substr(0, start);
        text.erase(start, end + name.size() + 3 - start);
    }
}

TEST(UpdateReleaseNotes, RemoveTagBlocksFollowsTheRuleAcrossJoins) {
    // A deletion can join its neighbours into a new opening ("<scr" + "ipt").
    EXPECT_EQ(remove_tag_blocks("<scr<script>x</script>ipt>y</script>z", "script"), "z");
    EXPECT_EQ(remove_tag_blocks("<<script></script>script>a</script>b", "script"), "b");
    EXPECT_EQ(remove_tag_blocks("<sc<style></style>ript>", "script"), "<sc<style></style>ript>");
    // Generated texts over a small alphabet against the rule itself.
    const char* pieces[] = {"<script>", "</script>", "<scr", "ipt>", "<",
                            "</",       "script",    ">",    "a",    "<SCRIPT"};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = static_cast<int>(seed % 12);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % 10];
        }
        seed = seed * 1103515245u + 12345u;
        ASSERT_EQ(remove_tag_blocks(text, "script"), remove_tag_blocks_by_the_rule(text, "script")) << text;
    }
}

TEST(UpdateReleaseNotes, ReplyOfTheLargestSizeConvertsCorrectly) {
    // Shapes that a pass with a search from the start, or a search for ";"
    // from every "&", would take seconds over.
    const std::size_t n = 1024 * 1024;
    EXPECT_EQ(html_to_text(std::string(n, '&')), std::string(n, '&'));
    std::string amps(n - 5, '&');
    EXPECT_EQ(html_to_text(amps + "&amp;"), amps + "&");
    std::string blocks;
    while (blocks.size() < n) blocks += "a<script>x</script>";
    EXPECT_EQ(html_to_text(blocks), std::string(blocks.size() / 19, 'a'));
}

// ---- Installer files

TEST(UpdateFiles, VersionTextCannotLeaveTheTemporaryFolder) {
    const std::filesystem::path dir = "/tmp/updates";
    for (const char* v : {"../../evil", "1.2\"'\\/:*\u4E2D", "..", "a b", "/abs"}) {
        const auto installer = installer_path(dir, v);
        const auto script = install_script_path(dir, v);
        EXPECT_EQ(installer.parent_path(), dir) << v;
        EXPECT_EQ(script.parent_path(), dir) << v;
        for (char c : installer.filename().string()) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') << v;
        }
    }
    EXPECT_EQ(safe_version_for_file_name("1.2\"'\\/:*\u4E2D"), "1.2_______");
    EXPECT_EQ(installer_path(dir, "v2.0-rc_1").filename(), "brenvo_update_v2.0-rc_1.exe");
    EXPECT_EQ(install_script_path(dir, "../x").filename(), "brenvo_install_.._x.bat");
}

TEST(UpdateFiles, GoldenInstallScript) {
    const std::string expected =
        "@echo off\n"
        "        timeout /t 2 /nobreak >nul\n"
        "        start \"\" \"/tmp/my dir/brenvo_update_1.2.exe\"\n"
        "        :wait\n"
        "        timeout /t 1 /nobreak >nul\n"
        "        tasklist | findstr /i \"brenvo.exe\" >nul\n"
        "        if errorlevel 1 goto delete\n"
        "        goto wait\n"
        "        :delete\n"
        "        timeout /t 3 /nobreak >nul\n"
        "        del /f /q \"/tmp/my dir/brenvo_update_1.2.exe\"\n"
        "        del /f /q \"%~f0\"\n"
        "        ";
    EXPECT_EQ(install_script_text("/tmp/my dir/brenvo_update_1.2.exe"), expected);
}

TEST(UpdateFiles, ScriptStartsHiddenWithEveryKindOfSingleQuoteDoubled) {
    struct Case {
        const char* dir;
        const char* quoted;
    };
    // ASCII, left and right typographic quotes and the low-9 quote all end a
    // single-quoted PowerShell string; each is doubled.
    const Case cases[] = {
        {"/tmp/it's here", "/tmp/it''s here"},
        {"/tmp/it\u2019s", "/tmp/it\u2019\u2019s"},
        {"/tmp/\u2018a\u201b", "/tmp/\u2018\u2018a\u201b\u201b"},
        {"/tmp/plain", "/tmp/plain"},
    };
    // The script's name joins its folder with the system's own separator.
#ifdef _WIN32
    const std::string sep = "\\";
#else
    const std::string sep = "/";
#endif
    for (const auto& c : cases) {
        ProcessStart start =
            install_script_launch(path_from_utf8(std::string_view(c.dir)) / "brenvo_install_1.2.bat");
        EXPECT_EQ(start.program, "powershell.exe");
        const std::vector<std::string> args = {
            "-WindowStyle", "Hidden", "-Command",
            std::string("Start-Process -FilePath 'cmd' -ArgumentList '/c \"") + c.quoted + sep +
                "brenvo_install_1.2.bat\"' -WindowStyle Hidden"};
        EXPECT_EQ(start.args, args) << c.dir;
    }
}

TEST(UpdateDownloadPercent, StepsOfFiveOrMoreAndEvery100) {
    DownloadPercent p;
    std::vector<int> seen;
    for (std::uint64_t got = 7; got <= 1000; got += 7) {
        if (auto v = p.next(got, 1000)) seen.push_back(*v);
    }
    if (auto v = p.next(1000, 1000)) seen.push_back(*v);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i] == 100 || seen[i] >= seen[i - 1] + 5) << seen[i - 1] << " -> " << seen[i];
    }
    // More data than stated keeps reporting 100.
    EXPECT_EQ(p.next(1500, 1000), 100);
    EXPECT_EQ(p.next(2000, 1000), 100);
    DownloadPercent none;
    EXPECT_FALSE(none.next(10, std::nullopt));
    EXPECT_FALSE(none.next(10, 0));
    DownloadPercent huge;
    EXPECT_EQ(
        huge.next(std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max() / 2),
        2);
}

// ---- An installer the tests trust

using test::TrustingVerifier;

// ---- The check and the download on virtual time

class RecordingFrame : public UpdateFrame {
public:
    void show_from_tray() override { ++shown; }
    void remove_tray_icon() override { ++tray_removed; }
    int shown = 0;
    int tray_removed = 0;
};

constexpr const char* kApi = "https://update.test.localhost/api";
constexpr const char* kInstaller = "https://dl.test.localhost/setup.exe";

class UpdateFlowTest : public test::BackendTest {
protected:
    void SetUp() override {
        set_http_service_for_testing(&http);
        MakerServiceConfig config;
        config.api_address = kApi;
        set_maker_service_config_for_testing(&config);
        frame = std::make_shared<RecordingFrame>();
        set_update_frame(frame);
        env.set("TMP", temp.path().string());
        set_windows_environment_for_testing(&env);
        register_program_standin("powershell.exe", [this](const std::vector<std::string>&) {
            ++scripts_started;
            return ProcessResult{};
        });
    }
    void TearDown() override {
        set_http_service_for_testing(nullptr);
        set_maker_service_config_for_testing(nullptr);
        set_update_frame(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_signature_verifier_for_testing(nullptr);
        unregister_program_standin("powershell.exe");
    }

    void offer(const std::string& data_json) {
        http.reply(kApi, FakeHttp::Canned{200, R"({"code":1,"data":)" + data_json + "}"});
    }

    std::string last_log() { return h.state()->log.empty() ? "" : h.state()->log.front().message; }
    std::string last_level() { return h.state()->log.empty() ? "" : h.state()->log.front().level; }

    FakeHttp http;
    std::shared_ptr<RecordingFrame> frame;
    WindowsEnvironment env;
    test::TempDir temp;
    int scripts_started = 0;
};

TEST_F(UpdateFlowTest, SilentCheckWithNothingNewLeavesTheDialogClosed) {
    offer(std::string(R"({"version":")") + kCurrentVersion + "\"}");
    start_update_check(h.backend, false);
    EXPECT_TRUE(h.state()->update_checking);
    EXPECT_TRUE(h.shell().get_update_checking());
    EXPECT_EQ(h.shell().get_busy_text(), "正在检查更新...");
    h.settle();
    EXPECT_FALSE(h.state()->update_checking);
    EXPECT_FALSE(h.state()->update_dialog_open);
    EXPECT_FALSE(h.shell().get_update_dialog_open());
    EXPECT_EQ(h.state()->status_text, "当前已是最新版本");
    EXPECT_EQ(h.shell().get_update_status_text(), "当前已是最新版本");
    EXPECT_EQ(last_log(), "检查更新：当前已是最新版本");
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].body, "w=app&h=update&l=no&soft=25&softId=25&origin=brenvo");
}

TEST_F(UpdateFlowTest, ManualRequestDuringACheckOpensTheDialogWithoutASecondCheck) {
    offer(R"({"version":"1.1","url":"","downurl":"https://d","updatelog":"<p>x &amp; y</p>"})");
    start_update_check(h.backend, false);
    start_update_check(h.backend, true);
    EXPECT_EQ(h.pending_workers(), 1u);
    EXPECT_TRUE(h.state()->update_dialog_open);
    EXPECT_EQ(h.state()->update_status_text, "正在检查更新...");
    h.settle();
    EXPECT_EQ(http.requests().size(), 1u);
    auto s = h.state();
    EXPECT_TRUE(s->update_dialog_open);
    EXPECT_TRUE(s->update_available);
    EXPECT_FALSE(s->update_mandatory);
    EXPECT_EQ(s->latest_version, "1.1");
    EXPECT_EQ(s->download_address, "https://d");
    EXPECT_EQ(s->update_changelog, "x & y");
    EXPECT_EQ(s->update_status_text, "发现新版本");
    EXPECT_EQ(s->status_text, "发现新版本 v1.1");
    EXPECT_EQ(h.shell().get_update_log(), "x & y");
    EXPECT_EQ(h.shell().get_update_latest_version(), "1.1");
    EXPECT_EQ(frame->shown, 0);
    EXPECT_EQ(h.loop.pending_timers(), 0u);
}

// The dialog reads in the window's language; the log adds the host and the
// client's own words after the same text.
TEST_F(UpdateFlowTest, FailedCheckIsLoggedAndOpensTheDialogOnlyWhenAsked) {
    start_update_check(h.backend, true);  // nothing answers at the address
    h.settle();
    EXPECT_EQ(h.state()->update_status_text, "检查更新失败：网络请求失败：无法连接到服务器");
    EXPECT_EQ(h.shell().get_update_status_text(), "检查更新失败：网络请求失败：无法连接到服务器");
    EXPECT_EQ(
        last_log(),
        "检查更新失败：网络请求失败：无法连接到服务器（update.test.localhost: Could not connect to server）");
    on_dismiss_update(h.backend);

    http.reply(kApi, FakeHttp::Canned{503, ""});
    start_update_check(h.backend, false);
    h.settle();
    EXPECT_FALSE(h.state()->update_dialog_open);
    EXPECT_EQ(h.state()->update_status_text, "检查更新失败：网络请求失败（503 服务不可用）");
    EXPECT_EQ(h.state()->status_text, "检查更新失败");
    EXPECT_EQ(last_level(), "ERROR");
    EXPECT_EQ(
        last_log(),
        "检查更新失败：网络请求失败（503 服务不可用）（update.test.localhost: 503 Service Unavailable）");

    http.reply(kApi, FakeHttp::Canned{200, R"({"code":0,"message":"维护中"})"});
    start_update_check(h.backend, true);
    h.settle();
    EXPECT_TRUE(h.state()->update_dialog_open);
    EXPECT_EQ(h.state()->update_status_text, "检查更新失败：维护中");
}

TEST_F(UpdateFlowTest, MandatoryOfferRecallsTheWindowAndCannotBeDismissed) {
    offer(R"({"version":"2.0","url":"https://u","must":1,"auto":1})");
    start_update_check(h.backend, false);
    h.settle();
    EXPECT_TRUE(h.state()->update_dialog_open);
    EXPECT_TRUE(h.state()->update_mandatory);
    EXPECT_TRUE(h.shell().get_update_mandatory());
    EXPECT_EQ(h.state()->update_status_text, "发现重要更新，请立即更新");
    EXPECT_EQ(frame->shown, 1);

    on_dismiss_update(h.backend);
    EXPECT_TRUE(h.state()->update_dialog_open);

    // auto = 1 does not start a mandatory update by itself.
    h.loop.advance(2000);
    EXPECT_FALSE(h.state()->update_downloading);

    // A known mandatory offer blocks further checks, and a silent call shows it.
    h.state()->update_dialog_open = false;
    start_update_check(h.backend, false);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_TRUE(h.state()->update_dialog_open);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(UpdateFlowTest, AutomaticOfferStartsTheDownload500MsLater) {
    offer(R"({"version":"1.0.5","url":")" + std::string(kInstaller) + R"(","auto":1})");
    start_update_check(h.backend, false);
    h.settle();
    EXPECT_EQ(h.state()->update_status_text, "发现新版本，将自动开始下载...");
    EXPECT_TRUE(h.state()->update_dialog_open);
    h.loop.advance(499);
    EXPECT_FALSE(h.state()->update_downloading);
    h.loop.advance(1);
    EXPECT_TRUE(h.state()->update_downloading);
    EXPECT_EQ(h.state()->update_status_text, "正在连接...");
    EXPECT_EQ(h.pending_workers(), 1u);
    // A dialog that downloads cannot be dismissed, and a manual check only reopens it.
    on_dismiss_update(h.backend);
    EXPECT_TRUE(h.state()->update_dialog_open);
    start_update_check(h.backend, true);
    EXPECT_EQ(h.pending_workers(), 1u);
}

TEST_F(UpdateFlowTest, DownloadFailureIsShownAndTheButtonWorksAgain) {
    offer(R"({"version":"1.0.5","downurl":")" + std::string(kInstaller) + R"("})");
    start_update_check(h.backend, true);
    h.settle();
    http.reply(kInstaller, FakeHttp::Canned{404, ""});
    h.install_handlers();
    h.shell().fire_update_now();
    on_update_now(h.backend);  // ignored while the first one runs
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto expect_failed = [&] {
        EXPECT_FALSE(h.state()->update_downloading);
        EXPECT_TRUE(h.state()->update_available);
        EXPECT_EQ(h.state()->update_status_text, "下载失败：下载失败（404 未找到）");
        EXPECT_EQ(h.state()->status_text, "下载更新失败");
        EXPECT_EQ(last_level(), "ERROR");
        EXPECT_EQ(last_log(), "下载更新失败：下载失败（404 未找到）（dl.test.localhost: 404 Not Found）");
    };
    expect_failed();
    EXPECT_FALSE(h.loop.stopped());
    on_update_now(h.backend);
    EXPECT_TRUE(h.state()->update_downloading);
    h.settle();
    expect_failed();
    EXPECT_EQ(http.requests().size(), 3u);
    // On this machine the signature never verifies: nothing is started.
    http.reply(kInstaller, FakeHttp::Canned{200, "MZ"});
    on_update_now(h.backend);
    h.settle();
#ifdef _WIN32
    // The system's own check refuses a two-byte file, with its own reason.
    EXPECT_EQ(h.state()->update_status_text.rfind("下载失败：安装包签名校验失败：", 0), 0u)
        << h.state()->update_status_text;
#else
    EXPECT_EQ(h.state()->update_status_text, "下载失败：安装包签名校验失败：此系统无法验证安装包的数字签名");
#endif
    EXPECT_EQ(h.state()->download_progress, 100u);
    EXPECT_EQ(scripts_started, 0);
    EXPECT_FALSE(h.loop.stopped());
}

TEST_F(UpdateFlowTest, VerifiedDownloadStartsTheScriptAndEndsTheProgram) {
    offer(R"({"version":"1.0.5","url":")" + std::string(kInstaller) + R"("})");
    start_update_check(h.backend, true);
    h.settle();
    http.reply(kInstaller, FakeHttp::Canned{200, std::string(100000, 'x')});
    TrustingVerifier verifier;
    set_signature_verifier_for_testing(&verifier);
    on_update_now(h.backend);
    h.settle();
    EXPECT_EQ(scripts_started, 1);
    EXPECT_TRUE(std::filesystem::exists(temp / "brenvo-update/brenvo_install_1.0.5.bat"));
    EXPECT_EQ(h.state()->download_progress, 100u);
    EXPECT_EQ(h.shell().get_update_download_percent(), 100);
    EXPECT_EQ(h.state()->update_status_text, "下载完成，正在启动安装程序...");
    EXPECT_EQ(h.state()->status_text, "更新程序已启动，软件即将退出");
    EXPECT_EQ(frame->tray_removed, 1);
    EXPECT_TRUE(h.loop.stopped());
}

TEST_F(UpdateFlowTest, BlankAddressRefusesTheDownload) {
    offer(R"({"version":"1.0.5","url":"","downurl":""})");
    start_update_check(h.backend, true);
    h.settle();
    EXPECT_TRUE(h.state()->update_available);
    h.state()->download_address = "   ";
    on_update_now(h.backend);
    EXPECT_FALSE(h.state()->update_downloading);
    EXPECT_EQ(h.state()->update_status_text, "更新地址为空，请稍后重试");
    EXPECT_EQ(h.pending_workers(), 0u);
}

TEST_F(UpdateFlowTest, DismissClosesAnIdleDialogAndResultsWithoutAWindowAreDropped) {
    offer(R"({"version":"0.1"})");
    start_update_check(h.backend, true);
    h.settle();
    EXPECT_TRUE(h.state()->update_dialog_open);
    on_dismiss_update(h.backend);
    EXPECT_FALSE(h.state()->update_dialog_open);
    EXPECT_FALSE(h.shell().get_update_dialog_open());

    start_update_check(h.backend, true);
    h.close_window();
    h.settle();
    EXPECT_TRUE(h.state()->update_checking);  // the result was dropped with the window
}

TEST_F(UpdateFlowTest, MandatoryOfferBringsAWindowMinimisedToTheTrayBack) {
    auto native = std::make_shared<test::FakeNativeWindow>();
    native->minimized = true;
    native->taskbar_visible = false;
    auto shell = std::make_shared<WindowShell>(h.loop, native, WindowShellHooks{});
    set_update_frame(update_frame_of(shell));
    offer(R"({"version":"3","url":"https://u","must":1})");
    start_update_check(h.backend, false);
    h.settle();
    EXPECT_FALSE(native->minimized);
    EXPECT_TRUE(native->visible);
    EXPECT_TRUE(native->taskbar_visible);
    EXPECT_GE(native->repaints, 1);
}

TEST_F(UpdateFlowTest, OnlyTheFirstStartUpOneShotChecks) {
    offer(std::string(R"({"version":")") + kCurrentVersion + "\"}");
    for (int delay : {500, 1500, 3500}) {
        h.loop.start_timer(std::chrono::milliseconds(delay),
                           [this] { start_startup_update_check(h.backend); });
    }
    h.loop.advance(500);
    h.settle();
    h.loop.advance(3000);
    h.settle();
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_TRUE(h.state()->update_check_requested);
}

TEST_F(UpdateFlowTest, ThreadThatCannotStartEndsTheCheckAsAFailure) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    start_update_check(h.backend, true);
    h.settle();
    EXPECT_FALSE(h.state()->update_checking);
    EXPECT_EQ(h.state()->update_status_text, "检查更新失败：" + h.thread_error);
}

TEST_F(BackendTest, DownloadReporterStoresPercentAndText) {
    ProgressReporter report = make_download_reporter(h.backend);
    report(0, 100, "开始下载");
    h.loop.run_until_idle();
    EXPECT_EQ(h.shell().get_update_download_percent(), 0);
    EXPECT_EQ(h.shell().get_update_status_text(), "开始下载");
    report(100, 100, "下载完成");
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->download_progress, 100u);
    EXPECT_EQ(h.shell().get_update_download_percent(), 100);
    EXPECT_EQ(h.shell().get_update_status_text(), "下载完成");
}

}  // namespace
}  // namespace brenvo
