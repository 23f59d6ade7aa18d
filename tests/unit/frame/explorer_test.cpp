#include "backend/frame/explorer.h"

#include <gtest/gtest.h>

#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "fakes/recording_shell.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "support.h"

namespace brenvo {
namespace {

class RecordingFileManager : public FileManager {
public:
    bool show_item(const std::string& path) override {
        asked.push_back(path);
        return answers;
    }
    bool answers = true;
    std::vector<std::string> asked;
};

struct ShowFileLocation : ::testing::Test {
    test::TempDir dir;
    test::RecordingShell shell;
    RecordingFileManager manager;
    // Built name by name, so its separators are the system's own, as those
    // of the absolute path the file manager is given.
    const std::filesystem::path clip = dir.path() / "Videos" / "clip.mkv";
    ShowFileLocation() {
        set_shell_for_testing(&shell);
        test::write_file(clip, "x");
    }
    ~ShowFileLocation() override {
        set_shell_for_testing(nullptr);
        set_file_manager(nullptr);
    }
};

TEST_F(ShowFileLocation, FileManagerThatAnswersSelectsTheFileAndNothingElseOpens) {
    set_file_manager(&manager);
    EXPECT_EQ(show_file_location(clip), "");
    EXPECT_EQ(manager.asked, std::vector<std::string>{path_to_utf8(clip)});
    EXPECT_TRUE(shell.opened().empty());
}

TEST_F(ShowFileLocation, WithoutAnAnsweringFileManagerTheFolderOpens) {
    const std::string folder = "open " + path_to_utf8(clip.parent_path());
    EXPECT_EQ(show_file_location(clip), "");  // none installed
    EXPECT_EQ(shell.opened(), std::vector<std::string>{folder});

    manager.answers = false;  // one that does not answer, or refuses
    set_file_manager(&manager);
    EXPECT_EQ(show_file_location(clip), "");
    EXPECT_EQ(manager.asked.size(), 1u);
    EXPECT_EQ(shell.opened(), (std::vector<std::string>{folder, folder}));
}

TEST_F(ShowFileLocation, NamesOutsideAsciiReachTheShellAsUtf8Text) {
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    const std::string folder = path_to_utf8(dir.path()) + sep + "视频";
    const std::filesystem::path file = path_from_utf8(folder + sep + "片段.mkv");
    test::write_file(file, "x");
    EXPECT_EQ(show_file_location(file), "");
    EXPECT_EQ(shell.opened(), std::vector<std::string>{"open " + folder});
    set_file_manager(&manager);
    EXPECT_EQ(show_file_location(file), "");
    EXPECT_EQ(manager.asked, std::vector<std::string>{folder + sep + "片段.mkv"});
}

TEST_F(ShowFileLocation, MissingFileOrAFolderIsNeitherSelectedNorOpened) {
    set_file_manager(&manager);
    EXPECT_EQ(show_file_location(dir / "Videos/gone.mkv"), "目标文件不存在或已被移动");
    EXPECT_EQ(show_file_location(dir / "Videos"), "目标文件不存在或已被移动");
    EXPECT_TRUE(manager.asked.empty());
    EXPECT_TRUE(shell.opened().empty());
}

#ifndef _WIN32
// This machine's shell, with the opener it starts for a location: where none
// is installed, the user is told that no program opens the place, not that
// the place (which exists) is missing.
struct OpenWithoutOpener : ::testing::Test {
    test::TempDir dir;
    ~OpenWithoutOpener() override {
        set_desktop_opener_for_testing("");
        set_desktop_opener_wait_for_testing(std::chrono::milliseconds(0));
        set_file_manager(nullptr);
    }
};

TEST_F(OpenWithoutOpener, TheMessageSaysNoProgramOpensTheLocation) {
    const std::filesystem::path file = dir.path() / "Videos" / "clip.mkv";
    test::write_file(file, "x");
    set_desktop_opener_for_testing((dir.path() / "no-such-opener").string());
    const ExplorerOutcome opened = open_in_explorer(file, "clip.mkv");
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.text, "没有可用的程序打开此位置");
    RecordingFileManager silent;
    silent.answers = false;
    set_file_manager(&silent);
    EXPECT_EQ(show_file_location(file), "没有可用的程序打开此位置");
    // A location that is really gone still says so.
    EXPECT_EQ(open_in_explorer(dir.path() / "gone", "gone").text, "系统找不到指定的文件。 (os error 2)");
}

// The opener hands the location over and returns; its exit code says whether
// anything took it. A failure is reported, never a success; an opener still
// running at the bound is showing the location itself.
TEST_F(OpenWithoutOpener, TheOpenersExitCodeDecides) {
    const std::filesystem::path file = dir.path() / "Videos" / "clip.mkv";
    test::write_file(file, "x");
    const std::filesystem::path opener = dir.path() / "opener.sh";
    const struct {
        const char* body;
        const char* error;  // empty: opened
    } cases[] = {
        {"exit 0", ""},
        {"exit 3", "没有可用的程序打开此位置"},
        {"exit 2", "系统找不到指定的文件。 (os error 2)"},
        {"exit 4", "系统无法打开指定的设备或文件。 (os error 110)"},
        {"exit 1", "系统无法打开指定的设备或文件。 (os error 110)"},
        {"kill -9 $$", "系统无法打开指定的设备或文件。 (os error 110)"},
        {"exec sleep 5", ""},
    };
    set_desktop_opener_wait_for_testing(std::chrono::milliseconds(300));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        test::write_file(opener, std::string("#!/bin/sh\n") + c.body + "\n");
        ::chmod(opener.c_str(), 0755);
        set_desktop_opener_for_testing(opener.string());
        const ExplorerOutcome opened = open_in_explorer(file, "clip.mkv");
        EXPECT_EQ(opened.ok, std::string(c.error).empty());
        EXPECT_EQ(opened.text, std::string(c.error).empty() ? "已打开 clip.mkv 的所在位置" : c.error);
        EXPECT_EQ(show_file_location(file), c.error);
    }
    set_desktop_opener_wait_for_testing(std::chrono::milliseconds(0));
}
#endif

// What is started in Explorer's place, argument by argument.
struct ExplorerStarts : ShowFileLocation {
    std::vector<std::vector<std::string>> started;
    ExplorerStarts() {
        register_program_standin("explorer", [this](const std::vector<std::string>& args) {
            started.push_back(args);
            return ProcessResult{};
        });
    }
    ~ExplorerStarts() override { unregister_program_standin("explorer"); }
};

#ifdef _WIN32
TEST_F(ExplorerStarts, OpenLocationStartsExplorerWithTheFolderAsItsOneArgument) {
    const std::string folder = path_to_utf8(clip.parent_path());
    EXPECT_EQ(open_in_explorer(clip, "clip").text, "已打开 clip 的所在位置");  // a file: its folder
    EXPECT_EQ(open_in_explorer(clip.parent_path(), "Videos").text, "已打开 Videos 的所在位置");
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{folder}, {folder}}));
    EXPECT_TRUE(shell.opened().empty());
    fail_next_process_starts_for_testing(2);
    const ExplorerOutcome failed = open_in_explorer(clip, "clip");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text, os_error_text(2));
}

TEST_F(ExplorerStarts, TheSystemFileManagerSelectsTheFileInExplorer) {
    FileManager* explorer = system_file_manager();
    ASSERT_NE(explorer, nullptr);
    set_file_manager(explorer);
    EXPECT_EQ(show_file_location(clip), "");
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/select," + path_to_utf8(clip)}}));
    EXPECT_TRUE(shell.opened().empty());
}
#else
TEST_F(ExplorerStarts, WithoutExplorerTheDesktopOpensTheFolder) {
    EXPECT_EQ(system_file_manager(), nullptr);
    EXPECT_TRUE(open_in_explorer(clip, "clip").ok);
    EXPECT_EQ(shell.opened(), std::vector<std::string>{"open " + path_to_utf8(clip.parent_path())});
    EXPECT_TRUE(started.empty());
}
#endif

}  // namespace
}  // namespace brenvo
