#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/win_env.h"
#include "support.h"

namespace brenvo {
namespace {

struct EnvironmentFile : ::testing::Test {
    test::TempDir dir;
    WindowsEnvironment env;
    std::filesystem::path file = dir / "environment.json";
};

TEST_F(EnvironmentFile, NamesAndValuesFillTheTable) {
    test::write_file(file,
                     R"({"TEMP": "/srv/profile/Temp", "LocalAppData": "/srv/profile/Local", "Empty": ""})");
    EXPECT_EQ(load_windows_environment_file(file, env), std::nullopt);
    EXPECT_EQ(env.get("temp"), "/srv/profile/Temp");
    EXPECT_EQ(env.get("LOCALAPPDATA"), "/srv/profile/Local");
    EXPECT_EQ(env.get("Empty"), "");
    EXPECT_EQ(expand_windows_environment("%TEMP%\\x", env), "/srv/profile/Temp\\x");
}

// "=C:" names the folder standing for drive C, as map_drive does; it is no
// variable.
TEST_F(EnvironmentFile, DriveEntriesMapTheProfilesDrives) {
    test::write_file(file, R"({"TEMP": "C:\\Temp", "=C:": "/srv/profile/C", "=d:": "/srv/profile/D"})");
    EXPECT_EQ(load_windows_environment_file(file, env), std::nullopt);
    EXPECT_EQ(env.drive_folder('C'), std::filesystem::path("/srv/profile/C"));
    EXPECT_EQ(env.drive_folder('D'), std::filesystem::path("/srv/profile/D"));
    EXPECT_EQ(env.drive_folder('E'), std::nullopt);
    EXPECT_EQ(env.variables(), (std::vector<std::pair<std::string, std::string>>{{"TEMP", "C:\\Temp"}}));
    EXPECT_EQ(windows_path_to_local("C:\\Temp", env), std::filesystem::path("/srv/profile/C/Temp"));

    const struct {
        const char* text;
        const char* reason;
    } refused[] = {
        {R"({"=C:": "relative/C"})", "磁盘 C: 的文件夹应为本机的绝对路径：relative/C"},
        {R"({"=C:": ""})", "磁盘 C: 的文件夹应为本机的绝对路径"},
        {R"({"=C:": 3})", "磁盘 C: 的文件夹应为文本"},
        {R"({"=C:": "/a", "=c:": "/b"})", "出现了不止一次"},
        {R"({"=CD:": "/a"})", "变量名无效：=CD:"},
        {R"({"=1:": "/a"})", "变量名无效：=1:"},
        {R"({"=C": "/a"})", "变量名无效：=C"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        WindowsEnvironment fresh;
        test::write_file(file, c.text);
        const auto problem = load_windows_environment_file(file, fresh);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        EXPECT_TRUE(fresh.mapped_drives().empty());
    }
}

TEST_F(EnvironmentFile, MissingFileIsNoError) {
    env.set("KEPT", "1");
    EXPECT_EQ(load_windows_environment_file(dir / "none.json", env), std::nullopt);
    EXPECT_EQ(env.variables().size(), 1u);
}

TEST_F(EnvironmentFile, MalformedFileIsReportedAndNothingOfItIsRead) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"not JSON", R"({"TEMP": "/t",)", "parse_error"},
        {"not an object", R"(["TEMP", "/t"])", "对象"},
        {"value not text", R"({"TEMP": "/t", "TMP": 5})", "变量 TMP 的值应为文本"},
        {"nested value", R"({"TEMP": {"a": "b"}})", "变量 TEMP 的值应为文本"},
        {"name twice", R"({"TEMP": "/a", "temp": "/b"})", "变量 temp 出现了不止一次"},
        {"empty name", R"({"": "/a", "TEMP": "/t"})", "变量名无效"},
        {"name with =", R"({"A=B": "/a", "TEMP": "/t"})", "变量名无效：A=B"},
        {"invalid UTF-8", "{\"TEMP\": \"/t\xff\"}", "parse_error"},
        {"trailing text", R"({"TEMP": "/t"} x)", "parse_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowsEnvironment fresh;
        fresh.set("KEPT", "1");
        test::write_file(file, c.text);
        const auto problem = load_windows_environment_file(file, fresh);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->rfind(file.string() + "：", 0), 0u) << *problem;
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        EXPECT_EQ(fresh.variables(), (std::vector<std::pair<std::string, std::string>>{{"KEPT", "1"}}));
    }
    // A folder where the file should be cannot be read either.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    EXPECT_TRUE(load_windows_environment_file(file, env).has_value());
    EXPECT_TRUE(env.variables().empty());
    // Nor a FIFO: the start goes on at once instead of waiting for a writer.
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto fifo = load_windows_environment_file(file, env);
    ASSERT_TRUE(fifo.has_value());
    EXPECT_EQ(fifo->rfind(file.string() + "：", 0), 0u) << *fifo;
    EXPECT_TRUE(env.variables().empty());
}

// Every start of the window and of a helper reads the file: one past 1 MiB is
// no table of variables and is reported without being read, even when it is
// valid JSON (blanks may follow the object).
TEST_F(EnvironmentFile, AFilePastItsBoundIsReportedAndIgnored) {
    const std::string text = R"({"TEMP": "/srv/profile/Temp"})";
    test::write_file(file, text + std::string((1u << 20) - text.size(), ' '));
    EXPECT_EQ(load_windows_environment_file(file, env), std::nullopt);
    EXPECT_EQ(env.get("TEMP"), "/srv/profile/Temp");
    WindowsEnvironment fresh;
    test::write_file(file, text + std::string((1u << 20) - text.size() + 1, ' '));
    const auto problem = load_windows_environment_file(file, fresh);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, file.string() + "：文件大于 1 MB，不是一个环境变量表");
    EXPECT_TRUE(fresh.variables().empty());
}

// The start-up read keeps what it came to for the window's log: every way
// the file is left out, and nothing once it is read or gone.
TEST_F(EnvironmentFile, TheStartKeepsWhyTheFileWasLeftOut) {
    const test::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", dir.path().string());
    WindowsEnvironment process_table;
    set_windows_environment_for_testing(&process_table);
    const std::filesystem::path start_file = windows_environment_file();
    const std::string where = start_file.string() + "：";
    const struct {
        const char* name;
        std::string text;
        std::string problem;  // prefix after the file's name; "" for none
    } cases[] = {
        {"past its bound", std::string((1u << 20) + 1, ' '), "文件大于 1 MB，不是一个环境变量表"},
        {"not JSON", R"({"TEMP": )", "[json.exception.parse_error"},
        {"not an object", "[]", "应为一个由变量名和值组成的对象"},
        {"value not text", R"({"TEMP": 1})", "变量 TEMP 的值应为文本"},
        {"name twice", R"({"TEMP": "/a", "Temp": "/b"})", "变量 Temp 出现了不止一次"},
        {"bad name", R"({"A=B": "/a"})", "变量名无效：A=B"},
        {"read", R"({"TEMP": "/t"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(start_file, c.text);
        const std::optional<std::string> problem = load_windows_environment();
        EXPECT_EQ(windows_environment_problem(), problem);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->rfind(where + c.problem, 0), 0u) << *problem;
    }
    EXPECT_EQ(process_table.get("TEMP"), "/t");
    // A folder in the file's place cannot be read.
    std::filesystem::remove(start_file);
    std::filesystem::create_directories(start_file);
    ASSERT_TRUE(load_windows_environment().has_value());
    EXPECT_EQ(windows_environment_problem()->rfind(where + "无法读取：", 0), 0u);
    std::filesystem::remove(start_file);
    EXPECT_EQ(load_windows_environment(), std::nullopt);
    EXPECT_EQ(windows_environment_problem(), std::nullopt);
    set_windows_environment_for_testing(nullptr);
    EXPECT_EQ(ignored_windows_environment_text(where + "x"), "已忽略 Windows 环境表 " + where + "x");
}

TEST_F(EnvironmentFile, LivesBesideTheRegistryStore) {
    const test::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", dir.path().string());
    EXPECT_EQ(windows_environment_file(), dir / "brenvo-platform" / "environment.json");
}

}  // namespace
}  // namespace brenvo
