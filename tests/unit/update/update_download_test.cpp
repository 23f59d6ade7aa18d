// The installer download against a loopback HTTPS server; the server is
// built on the host's OpenSSL, so these run in the Linux build only.
#include <gtest/gtest.h>

#include "backend/update/update.h"
#include "fakes/local_https_server.h"
#include "fakes/trusting_verifier.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/signature.h"
#include "support.h"

namespace brenvo {
namespace {

using test::LocalHttpsServer;
using test::RecordedRequest;
using test::ScriptedReply;

using test::TrustingVerifier;

struct ProgressLog {
    std::vector<std::pair<int, std::string>> steps;
    DownloadProgressSink sink() {
        return [this](int p, const std::string& t) { steps.emplace_back(p, t); };
    }
};

class UpdateDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_program_standin("powershell.exe", [this](const std::vector<std::string>& args) {
            started.push_back(args);
            return ProcessResult{};
        });
    }
    void TearDown() override {
        unregister_program_standin("powershell.exe");
        set_signature_verifier_for_testing(nullptr);
        set_http_trusted_ca_for_testing("");
    }

    // A server answering every download with `body`, with trusted installers.
    std::unique_ptr<LocalHttpsServer> serve_trusted(const std::string& body, int trickle_ms = 0) {
        auto server = std::make_unique<LocalHttpsServer>([body, trickle_ms](const RecordedRequest&) {
            ScriptedReply r;
            r.body = body;
            r.trickle_ms = trickle_ms;
            return r;
        });
        EXPECT_TRUE(server->ok()) << server->error();
        set_signature_verifier_for_testing(&verifier);
        return server;
    }

    DownloadJob job_for(const LocalHttpsServer& server, const std::string& version = "1.2.0") {
        set_http_trusted_ca_for_testing(server.ca_file());
        DownloadJob job;
        job.address = server.url("/brenvo_setup.exe");
        job.version = version;
        job.temp_dir = temp.path();
        job.timeout = std::chrono::milliseconds(2000);
        return job;
    }

    test::TempDir temp;
    std::vector<std::vector<std::string>> started;
    TrustingVerifier verifier;
};

std::string installer_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 % 251);
    return s;
}

TEST_F(UpdateDownloadTest, VerifiedInstallerGetsItsScriptStartedWithProgressInSteps) {
    const std::string payload = installer_bytes(3 * 65536 + 123);
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.body = payload;
        r.body_writes = 40;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    TrustingVerifier verifier;
    set_signature_verifier_for_testing(&verifier);
    ProgressLog progress;

    EXPECT_EQ(download_and_install_update(job_for(server), progress.sink()).error, "");

    const auto installer = temp / "brenvo-update/brenvo_update_1.2.0.exe";
    const auto script = temp / "brenvo-update/brenvo_install_1.2.0.bat";
    EXPECT_EQ(test::read_file(installer), payload);
    EXPECT_EQ(test::read_file(script), install_script_text(installer));
    ASSERT_EQ(verifier.checked.size(), 1u);
    EXPECT_EQ(verifier.checked[0], installer);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], install_script_launch(script).args);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(server.requests().at(0).target, "/brenvo_setup.exe");

    const auto& s = progress.steps;
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s.front(), (std::pair<int, std::string>{0, "正在连接..."}));
    EXPECT_EQ(s.back(), (std::pair<int, std::string>{100, "下载完成，准备安装..."}));
    EXPECT_EQ(s[s.size() - 2], (std::pair<int, std::string>{100, "正在下载... 100%"}));
    for (std::size_t i = 2; i + 1 < s.size(); ++i) {
        EXPECT_EQ(s[i].second, "正在下载... " + std::to_string(s[i].first) + "%");
        EXPECT_TRUE(s[i].first == 100 || s[i].first >= s[i - 1].first + 5)
            << s[i - 1].first << " -> " << s[i].first;
    }
}

TEST_F(UpdateDownloadTest, FilesGoIntoAFolderOfOurOwnWhatEverIsPlantedInTheTemporaryFolder) {
    auto server = serve_trusted("MZ signed");
    ProgressLog progress;
    namespace fs = std::filesystem;
    // Links under the old fixed names and under the folder's name, pointing at
    // another user's files.
    test::TempDir victim;
    test::write_file(victim / "precious.txt", "keep me");
    fs::create_symlink(victim / "precious.txt", temp / "brenvo_update_1.2.0.exe");
    fs::create_symlink(victim / "precious.txt", temp / "brenvo_install_1.2.0.bat");
    fs::create_symlink(victim.path(), temp / "brenvo-update");

    EXPECT_EQ(download_and_install_update(job_for(*server), progress.sink()).error, "");
    EXPECT_EQ(test::read_file(victim / "precious.txt"), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(victim.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(temp / "brenvo-update"));
    ASSERT_EQ(verifier.checked.size(), 1u);
    const fs::path folder = verifier.checked[0].parent_path();
    EXPECT_EQ(folder.parent_path(), temp.path());
    EXPECT_EQ(folder.filename().string().rfind("brenvo-update-", 0), 0u) << folder;
    EXPECT_FALSE(fs::is_symlink(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "brenvo_install_1.2.0.bat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::read_file(folder / "brenvo_update_1.2.0.exe"), "MZ signed");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], install_script_launch(folder / "brenvo_install_1.2.0.bat").args);
}

TEST_F(UpdateDownloadTest, OurFolderIsReusedOnlyWhileNobodyElseMayWriteIntoIt) {
    auto server = serve_trusted("MZ again");
    ProgressLog progress;
    namespace fs = std::filesystem;
    // Made by the first attempt, owner-only; a second attempt replaces its
    // installer and a link planted inside is removed, not followed.
    EXPECT_EQ(download_and_install_update(job_for(*server), progress.sink()).error, "");
    const fs::path own = temp / "brenvo-update";
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    test::TempDir victim;
    test::write_file(victim / "precious.txt", "keep me");
    fs::remove(own / "brenvo_update_1.2.0.exe");
    fs::create_symlink(victim / "precious.txt", own / "brenvo_update_1.2.0.exe");
    EXPECT_EQ(download_and_install_update(job_for(*server), progress.sink()).error, "");
    EXPECT_EQ(verifier.checked.at(1), own / "brenvo_update_1.2.0.exe");
    EXPECT_FALSE(fs::is_symlink(own / "brenvo_update_1.2.0.exe"));
    EXPECT_EQ(test::read_file(victim / "precious.txt"), "keep me");

    // Opened to others, it is not ours any more: a fresh folder is made.
    fs::permissions(own, fs::perms::all);
    EXPECT_EQ(download_and_install_update(job_for(*server), progress.sink()).error, "");
    EXPECT_NE(verifier.checked.at(2).parent_path(), own);
    EXPECT_EQ(verifier.checked.at(2).parent_path().parent_path(), temp.path());
}

TEST_F(UpdateDownloadTest, DownloadTimesOutPerReadNotAsAWhole) {
    // 18 bytes, 150 ms apart: the whole body takes longer than one time-out,
    // while each gap stays a tenth of it, so a loaded machine (or a
    // sanitizer build) still gets every byte in time.
    auto server = serve_trusted("MZ-slow-but-steady", 150);
    ProgressLog progress;
    DownloadJob job = job_for(*server);
    job.timeout = std::chrono::milliseconds(1500);
    EXPECT_EQ(download_and_install_update(job, progress.sink()).error, "");
    EXPECT_EQ(test::read_file(temp / "brenvo-update/brenvo_update_1.2.0.exe"), "MZ-slow-but-steady");
}

TEST_F(UpdateDownloadTest, WithoutContentLengthOnlyTheEndsAreReported) {
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.body = installer_bytes(200000);
        r.send_content_length = false;
        r.body_writes = 9;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    TrustingVerifier verifier;
    set_signature_verifier_for_testing(&verifier);
    ProgressLog progress;
    EXPECT_EQ(download_and_install_update(job_for(server), progress.sink()).error, "");
    const std::vector<std::pair<int, std::string>> expected = {{0, "正在连接..."},
                                                               {100, "下载完成，准备安装..."}};
    EXPECT_EQ(progress.steps, expected);
    EXPECT_EQ(test::read_file(temp / "brenvo-update/brenvo_update_1.2.0.exe").size(), 200000u);
}

TEST_F(UpdateDownloadTest, UnverifiedInstallerWritesNoScriptAndStartsNothing) {
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.body = "MZ not signed";
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    ProgressLog progress;
    // This machine's own verifier: it trusts nothing.
    EXPECT_EQ(download_and_install_update(job_for(server), progress.sink()).error,
              "安装包签名校验失败：此系统无法验证安装包的数字签名");
    EXPECT_TRUE(std::filesystem::exists(temp / "brenvo-update/brenvo_update_1.2.0.exe"));
    EXPECT_FALSE(std::filesystem::exists(temp / "brenvo-update/brenvo_install_1.2.0.bat"));
    EXPECT_TRUE(started.empty());
}

TEST_F(UpdateDownloadTest, FailureTexts) {
    int status = 404;
    bool silent = false;
    bool stall = false;
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.status = status;
        r.reason = "Gone Fishing";
        r.never_answer = silent;
        r.body = "x";
        if (stall) {
            r.body = std::string(1000, 'x');
            r.stall_after_bytes = 10;
        }
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    TrustingVerifier verifier;
    set_signature_verifier_for_testing(&verifier);
    ProgressLog progress;
    DownloadJob job = job_for(server);

    // The dialog's words are ours; the log keeps the host and the standard phrase.
    DownloadOutcome refused = download_and_install_update(job, progress.sink());
    EXPECT_EQ(refused.error, "下载失败（404 未找到）");
    EXPECT_EQ(refused.detail, "127.0.0.1: 404 Not Found");

    status = 200;
    DownloadJob missing_dir = job;
    missing_dir.temp_dir = temp / "missing";
    EXPECT_EQ(download_and_install_update(missing_dir, progress.sink()).error.rfind("创建安装包失败：", 0),
              0u);

    // No stand-in for powershell.exe: the start fails and is reported.
    unregister_program_standin("powershell.exe");
    const std::string no_shell = download_and_install_update(job, progress.sink()).error;
    EXPECT_EQ(no_shell.rfind("启动安装脚本失败：", 0), 0u) << no_shell;
    EXPECT_NE(no_shell.find("(os error 2)"), std::string::npos) << no_shell;

    stall = true;
    job.timeout = std::chrono::milliseconds(300);
    DownloadOutcome stalled = download_and_install_update(job, progress.sink());
    EXPECT_EQ(stalled.error, "读取下载数据失败：等待服务器响应超时");
    EXPECT_EQ(stalled.detail, "127.0.0.1: Timeout was reached");

    stall = false;
    silent = true;
    DownloadOutcome unanswered = download_and_install_update(job, progress.sink());
    EXPECT_EQ(unanswered.error, "下载请求失败：等待服务器响应超时");
    EXPECT_EQ(unanswered.detail, "127.0.0.1: Timeout was reached");

    DownloadJob bad_scheme = job;
    bad_scheme.address = "file:///etc/hostname";
    EXPECT_EQ(download_and_install_update(bad_scheme, progress.sink()).error, "下载请求失败：请求地址无效");
    EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace brenvo
