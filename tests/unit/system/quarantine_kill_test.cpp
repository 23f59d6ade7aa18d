#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support.h"
#include "system/quarantine.h"
#include "unit/system/quarantine_fixture.h"

namespace brenvo {
namespace {

using test::QuarantineTest;
using test::read_file;
using test::text;
using test::write_file;

// The lines of a manifest, each parsed (none when there is no manifest).
std::vector<nlohmann::json> manifest_entries(const std::filesystem::path& batch) {
    std::vector<nlohmann::json> out;
    if (!std::filesystem::exists(batch / "manifest.jsonl")) return out;
    const std::string m = read_file(batch / "manifest.jsonl");
    for (std::size_t at = 0, nl; (nl = m.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(nlohmann::json::parse(m.substr(at, nl - at)));
    return out;
}

// One run's moves in a child process that kills itself at a step of them:
// the files a.log, big.bin (several blocks) and a link to a file outside
// are queued together, then the folder dir moves whole. `kill_at` counts the
// steps from 1; the step and its path reach `report` before the kill.
void run_moves_and_die(const std::filesystem::path& src, const std::filesystem::path& batch, int kill_at,
                       int report) {
    int seen = 0;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        if (++seen != kill_at) return;
        const std::string what = std::to_string(static_cast<int>(at)) + "|" + std::string(path);
        (void)!::write(report, what.data(), what.size());
        ::raise(SIGKILL);
    });
    {
        QuarantineRun run(batch, kQuarantineKindJunkClean);
        for (const char* name : {"a.log", "big.bin", "link"}) run.add_file(src / name, {});
        run.finish();
    }
    (void)quarantine_move_path(src / "dir", batch, kQuarantineKindUninstallResidual);
}

// Killed at every step of a move, renamed or copied across volumes (the
// fault, and where this machine has one without mounting anything, a file
// system of another kind), a run leaves every item at its source or in the
// batch folder, never nowhere, and in both only when it was killed between
// a copy's placing and the removal of its source. Every item in the batch
// folder is complete and has its line, and nothing else is there: no
// temporary of a copy.
TEST_F(QuarantineTest, AKillAtAnyStepLeavesEachItemInOnePlaceWithItsLine) {
    // A second file system, if this machine has one: tmpfs in /dev/shm,
    // removed again however the test ends.
    std::filesystem::path other;
    {
        const std::filesystem::path shm = "/dev/shm";
        struct stat a {
        }, b{};
        if (::stat(shm.c_str(), &a) == 0 && ::stat(tmp.path().c_str(), &b) == 0 && a.st_dev != b.st_dev &&
            ::access(shm.c_str(), W_OK) == 0)
            other = shm / ("brenvo-kill-" + std::to_string(::getpid()));
    }
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> remove_other(
        &other, [](const std::filesystem::path* p) {
            std::error_code ec;
            if (!p->empty()) std::filesystem::remove_all(*p, ec);
        });
    struct Mode {
        const char* what;
        fs::FsFaults faults;
        bool real_device = false;
    };
    std::vector<Mode> modes = {{"renamed", {}}, {"copied", {.exdev_renames = 1000}}};
    if (!other.empty()) modes.push_back({"another file system", {}, true});
    const std::string big(200000, 'b');
    for (const Mode& mode : modes) {
        bool finished = false;
        for (int kill_at = 1; kill_at < 100 && !finished; ++kill_at) {
            SCOPED_TRACE(std::string(mode.what) + ", killed at step " + std::to_string(kill_at));
            const auto round = tmp / (std::string(mode.what) + std::to_string(kill_at));
            const auto src = mode.real_device ? other / std::to_string(kill_at) : round / "src";
            const auto batch_dir = round / "batch";
            std::filesystem::create_directories(batch_dir);
            write_file(src / "a.log", "a");
            write_file(src / "big.bin", big);
            write_file(round / "target.txt", "target");
            std::filesystem::create_symlink(round / "target.txt", src / "link");
            write_file(src / "dir" / "inside.txt", "inside");
            const struct {
                const char* name;
                std::string content;  // a file's, or for the folder that of the file inside
            } items[] = {{"a.log", "a"}, {"big.bin", big}, {"link", "target"}, {"dir", "inside"}};

            int pipe_fds[2];
            ASSERT_EQ(::pipe(pipe_fds), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(pipe_fds[0]);
                fs::set_fs_faults_for_testing(&mode.faults);
                run_moves_and_die(src, batch_dir, kill_at, pipe_fds[1]);
                _exit(0);
            }
            ::close(pipe_fds[1]);
            std::string killed_at;
            char buf[4096];
            for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) killed_at.append(buf, n);
            ::close(pipe_fds[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;
            SCOPED_TRACE("at " + killed_at);
            const bool placed =
                killed_at.rfind(std::to_string(static_cast<int>(fs::FsStep::Placed)) + "|", 0) == 0;
            const std::string placed_at = placed ? killed_at.substr(killed_at.find('|') + 1) : "";

            const std::vector<nlohmann::json> lines = manifest_entries(batch_dir);
            std::set<std::string> named;  // entries of the batch folder that a line names
            for (const auto& line : lines)
                named.insert(path_from_utf8(line["quarantine_path"].get<std::string>()).filename().string());
            for (const auto& entry : std::filesystem::directory_iterator(batch_dir)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "manifest.jsonl" || named.count(name))
                    << "left in the batch folder: " << name;
            }
            for (const auto& item : items) {
                SCOPED_TRACE(item.name);
                const auto source = src / item.name;
                const bool at_source = std::filesystem::exists(std::filesystem::symlink_status(source));
                std::vector<std::filesystem::path> in_batch;
                bool settled = false;
                for (const auto& line : lines) {
                    if (line["original_path"] != text(source)) continue;
                    const auto dest = path_from_utf8(line["quarantine_path"].get<std::string>());
                    if (!line.contains("state")) settled = true;
                    if (std::filesystem::exists(std::filesystem::symlink_status(dest)) &&
                        std::find(in_batch.begin(), in_batch.end(), dest) == in_batch.end())
                        in_batch.push_back(dest);
                }
                const std::string name = quarantine_item_name(source);
                for (const auto& entry : std::filesystem::directory_iterator(batch_dir)) {
                    if (entry.path().filename().string().rfind(name, 0) != 0) continue;
                    EXPECT_NE(std::find(in_batch.begin(), in_batch.end(), entry.path()), in_batch.end())
                        << "in the batch folder without its line: " << entry.path();
                }
                ASSERT_LE(in_batch.size(), 1u);
                const bool across = mode.real_device || mode.faults.exdev_renames > 0;
                const bool both_allowed =
                    across && placed && !in_batch.empty() && text(in_batch[0]) == placed_at;
                EXPECT_TRUE(at_source || !in_batch.empty()) << "gone from both places";
                if (!both_allowed) {
                    EXPECT_FALSE(at_source && !in_batch.empty()) << "in both places";
                }
                if (settled) {
                    EXPECT_FALSE(at_source);
                    EXPECT_EQ(in_batch.size(), 1u);
                }
                if (in_batch.empty()) continue;
                const auto& dest = in_batch[0];
                const bool folder = std::string(item.name) == "dir";
                EXPECT_EQ(read_file(folder ? dest / "inside.txt" : dest), item.content) << "incomplete";
            }
            if (finished) {
                // The run that was not killed moved all but the folder across volumes.
                for (const auto& item : items) {
                    const bool stays = std::string(item.name) == "dir" &&
                                       (mode.real_device || mode.faults.exdev_renames > 0);
                    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(src / item.name)),
                              stays)
                        << item.name;
                }
                EXPECT_EQ(test::moved_manifest_lines(read_file(batch_dir / "manifest.jsonl")).size(),
                          3u + (mode.real_device || mode.faults.exdev_renames > 0 ? 0u : 1u));
            }
        }
        EXPECT_TRUE(finished) << mode.what << ": the run never ended";
    }
}

}  // namespace
}  // namespace brenvo
