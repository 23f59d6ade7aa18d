#include "core/command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fakes/recording_shell.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "support.h"

namespace brenvo {
namespace {

using test::test_tool;

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

std::string utf16le(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::string utf16be(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

CommandSpec emit(std::uint32_t code, const std::string& out, const std::string& err) {
    CommandSpec command{path_to_utf8(test_tool("emit_bytes")), {std::to_string(code)}};
    if (!out.empty()) command.arguments.push_back("out:" + hex(out));
    if (!err.empty()) command.arguments.push_back("err:" + hex(err));
    return command;
}

TEST(DecodeProcessOutput, ByteOrderMarksAndUtf8) {
    const std::string bom_le = "\xFF\xFE", bom_be = "\xFE\xFF";
    EXPECT_EQ(decode_process_output(bom_le + utf16le(u"网络 ok")), "网络 ok");
    EXPECT_EQ(decode_process_output(bom_be + utf16be(u"网络 ok")), "网络 ok");
    EXPECT_EQ(decode_process_output(bom_le + utf16le(u"\U0001F600")), "\U0001F600");  // surrogate pair
    EXPECT_EQ(decode_process_output(bom_le + "a"), "");                               // odd byte dropped
    EXPECT_EQ(decode_process_output(bom_le + utf16le(u"x") + "\x41"), "x");
    EXPECT_EQ(decode_process_output("已完成\r\n"), "已完成\r\n");
    EXPECT_EQ(decode_process_output(""), "");
}

TEST(DecodeProcessOutput, UnpairedSurrogatesBecomeReplacementCharacters) {
    const char16_t high = 0xD800, low = 0xDC00, last_high = 0xDBFF;
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {{u'a', high, u'b'}, "a\uFFFDb"},        {{u'a', low}, "a\uFFFD"},
        {{u'a', last_high}, "a\uFFFD"},          {{low, high}, "\uFFFD\uFFFD"},  // reversed pair
        {{high, high, low}, "\uFFFD\U00010000"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_process_output("\xFF\xFE" + utf16le(c.in)), c.out) << c.out;
}

TEST(DecodeProcessOutput, Utf16WithoutByteOrderMark) {
    // Only ASCII: the bytes are valid UTF-8 (with NULs) and come back unchanged.
    std::string ascii = utf16le(u"OK 1");
    EXPECT_EQ(decode_process_output(ascii), ascii);
    // Chinese with an ASCII majority: decoded as UTF-16LE.
    EXPECT_EQ(decode_process_output(utf16le(u"状态: running")), "状态: running");
    // Mostly Chinese: too few zero high bytes, falls through to lossy UTF-8.
    std::string mostly = utf16le(u"中文字符a");
    std::string decoded = decode_process_output(mostly);
    EXPECT_NE(decoded, "中文字符a");
    EXPECT_THAT(decoded, testing::HasSubstr("\uFFFD"));
    // With the mark each of them decodes.
    EXPECT_EQ(decode_process_output("\xFF\xFE" + utf16le(u"状态: running")), "状态: running");
    EXPECT_EQ(decode_process_output("\xFF\xFE" + utf16le(u"中文字符a")), "中文字符a");
    EXPECT_EQ(decode_process_output("\xFF\xFE" + utf16le(u"OK 1")), "OK 1");
}

TEST(DecodeProcessOutput, InvalidUtf8IsReplacedPerSequence) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"\xC3", "\uFFFD"},  // truncated at the end (odd length: not UTF-16)
        {"\xE4\xB8"
         "x",
         "\uFFFD"
         "x"},                                   // one replacement for the truncated sequence
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xC0\xAF"
         "z",
         "\uFFFD\uFFFD"
         "z"},                                             // overlong
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xB0\xA1\xC4\xE3", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // GBK text: no code-page conversion
    };
    for (const auto& c : cases) EXPECT_EQ(decode_process_output(c.in), c.out) << hex(c.in);
}

TEST(CommandOutputText, JoinsAndTrims) {
    struct Case {
        std::string out, err, text;
    } cases[] = {
        {"", "", ""},
        {"  out\r\n", "", "out"},
        {"", "\nerr only\n", "err only"},
        {"out\n", "err\n", "out\n\nerr"},
        {"out", "err", "out\nerr"},
        {"\u3000全角空格\u00A0", "", "全角空格"},
        {"   ", "err", "err"},
    };
    for (const auto& c : cases) EXPECT_EQ(command_output_text(c.out, c.err), c.text) << c.out << "|" << c.err;
}

TEST(RunCommand, OutputExitCodesAndErrorTexts) {
    auto silent = run_command_checked(emit(0, "", ""));
    ASSERT_TRUE(silent.ok());
    EXPECT_EQ(silent.value(), "");

    auto five = run_command_checked(emit(5, "", ""));
    ASSERT_FALSE(five.ok());
    EXPECT_EQ(five.error().text, "命令执行失败，退出码 5");
    EXPECT_EQ(five.error().os_code, 0);

    auto printed = run_command_checked(emit(1, "partial", "拒绝访问\n"));
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error().text, "partial\n拒绝访问");

    // The capture does not look at the exit code.
    auto captured = run_process_capture(emit(7, "", "err only"));
    ASSERT_TRUE(captured.ok());
    EXPECT_EQ(captured.value(), "err only");

#ifdef _WIN32
    // reg.exe is the system's own there.
    auto missing = run_process_capture(CommandSpec{"brenvo-no-such-tool.exe", {"query"}});
#else
    auto missing = run_process_capture(CommandSpec{"reg.exe", {"query"}});
#endif
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, os_error_text(oserr::kFileNotFound));
    EXPECT_EQ(missing.error().os_code, 2);
}

TEST(RunCommand, FailureTextShowsTheCodeAsSigned32Bit) {
    EXPECT_EQ(command_failure_error("", 0xFFFFFFFFu).text, "命令执行失败，退出码 -1");
    EXPECT_EQ(command_failure_error("", 0x80000000u).text, "命令执行失败，退出码 -2147483648");
    EXPECT_EQ(command_failure_error("", 0x7FFFFFFFu).text, "命令执行失败，退出码 2147483647");
    EXPECT_EQ(command_failure_error("拒绝访问。", 5).text, "拒绝访问。");
}

TEST(RunPowershell, BuildsTheWrappedCommand) {
    auto command = run_powershell("Get-Item 'a'\nWrite-Output $x");
    EXPECT_EQ(command.program, "powershell.exe");
    ASSERT_EQ(command.arguments.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(command.arguments.begin(), command.arguments.begin() + 4),
              (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
    EXPECT_EQ(command.arguments[4],
              "$OutputEncoding = [Console]::OutputEncoding = [System.Text.Encoding]::UTF8; & {\n"
              "Get-Item 'a'\nWrite-Output $x\n}");

    // Through a stand-in: the script arrives as one argument.
    std::vector<std::string> seen;
    register_program_standin("powershell.exe", [&](const std::vector<std::string>& args) {
        seen = args;
        return ProcessResult{"\xEF\xBB\xBFok\r\n", "", 0};
    });
    auto r = run_command_checked(command);
    unregister_program_standin("powershell.exe");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(seen, command.arguments);
    EXPECT_EQ(r.value(), "\xEF\xBB\xBFok");  // the BOM is not white space
}

TEST(PowershellQuote, DoublesEveryQuoteCharacter) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain $x", "plain $x"},
        {"it's", "it''s"},
        {"''", "''''"},
        {"a\u2018b", "a\u2018\u2018b"},
        {"a\u2019b", "a\u2019\u2019b"},
        {"a\u201Ab", "a\u201A\u201Ab"},
        {"a\u201Bb", "a\u201B\u201Bb"},
        {"\u201C双引号\u201D", "\u201C双引号\u201D"},  // double quotes do not end a single-quoted string
        {"'\u2019'", "''\u2019\u2019''"},
    };
    for (const auto& c : cases) EXPECT_EQ(powershell_quote(c.in), c.out) << c.in;
}

// Reading a single-quoted PowerShell string back, as PowerShell does: any of
// the five quote characters doubled is one literal, alone it ends the string.
std::string read_single_quoted(const std::string& s, std::size_t& i) {
    static const std::string quotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    auto quote_at = [&](std::size_t k) -> std::size_t {
        for (const auto& q : quotes)
            if (s.compare(k, q.size(), q) == 0) return q.size();
        return 0;
    };
    std::size_t open = quote_at(i);
    if (!open) return "<no open quote>";
    i += open;
    std::string value;
    while (i < s.size()) {
        std::size_t q = quote_at(i);
        if (q) {
            std::size_t q2 = quote_at(i + q);
            if (q2) {
                value += s.substr(i, q);
                i += q + q2;
                continue;
            }
            i += q;
            return value;
        }
        value.push_back(s[i++]);
    }
    return "<unterminated>";
}

TEST(PowershellQuote, ValueArrivesUnchanged) {
    for (std::string v : {"O'Brien", "a\u2019b\u2018c", "$env:PATH ; rm x", "\u201A\u201B'", "中文"}) {
        std::string script = "Set-Clipboard -Value '" + powershell_quote(v) + "'";
        std::size_t i = script.find("-Value ") + 7;
        EXPECT_EQ(read_single_quoted(script, i), v);
        EXPECT_EQ(i, script.size()) << "the string must end where the script ends";
    }
}

TEST(RelaunchElevated, MapsTheShellResult) {
    test::RecordingShell fake;
    set_shell_for_testing(&fake);
    fake.answer = {42, 0};
    EXPECT_EQ(relaunch_elevated("/opt/brenvo", "--x \"a b\"", std::nullopt), std::nullopt);
    fake.answer = {5, 1223};
    EXPECT_EQ(relaunch_elevated("/opt/brenvo", "", std::string("/opt")), 1223);
    fake.answer = {31, 0};  // no last error: the shell's value is the code
    EXPECT_EQ(relaunch_elevated("/opt/brenvo", "", std::nullopt), 31);
    set_shell_for_testing(nullptr);
    EXPECT_EQ(fake.calls, (std::vector<test::ShellCall>{{"runas", "/opt/brenvo", "--x \"a b\"", "", 1},
                                                        {"runas", "/opt/brenvo", "", "/opt", 1},
                                                        {"runas", "/opt/brenvo", "", "", 1}}));
}

#ifndef _WIN32
// The child writes into a FIFO; opening it for reading waits for the child.
std::string read_fifo(const std::filesystem::path& fifo) {
    int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return "<open failed>";
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}
#endif

// The shell of this machine's stand-ins; on Windows the system's shell is
// tested in tests/win32/process_test.cpp.
TEST(LinuxShell, RunasAsksForConsentAndMarksTheChildElevated) {
#ifdef _WIN32
    GTEST_SKIP() << "the shell's stand-in of this machine";
#else
    test::TempDir dir;
    auto fifo = dir / "out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> asked;
    set_elevation_consent_for_testing([&](const std::string& file, const std::string& params) {
        asked.push_back(params);
        return params.find("decline") == std::string::npos;
    });

    auto declined = relaunch_elevated(test_tool("echo_args").string(), "decline", std::nullopt);
    EXPECT_EQ(declined, 1223);

    ::setenv("BRENVO_ECHO_ENV", kElevatedEnvName, 1);
    ::setenv("BRENVO_ECHO_CWD", "1", 1);
    auto started =
        relaunch_elevated(test_tool("echo_args").string(),
                          "--to \"" + fifo.string() + "\" \"two words\" \"q\\\"uote\"", dir.path().string());
    ::unsetenv("BRENVO_ECHO_ENV");
    ::unsetenv("BRENVO_ECHO_CWD");
    EXPECT_EQ(started, std::nullopt);
    if (!started) {
        EXPECT_EQ(read_fifo(fifo), "[two words]\n[q\"uote]\nenv=1\ncwd=" +
                                       std::filesystem::canonical(dir.path()).string() + "\n");
    }
    EXPECT_EQ(asked.size(), 2u);

    EXPECT_EQ(relaunch_elevated((dir / "missing").string(), "", std::nullopt), 2);
    set_elevation_consent_for_testing(nullptr);
#endif
}

TEST(LinuxShell, OpenHandsTheTargetToTheDesktopOpener) {
#ifdef _WIN32
    GTEST_SKIP() << "the desktop opener of this machine";
#else
    test::TempDir dir;
    auto fifo = dir / "out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto opener = dir / "opener.sh";
    test::write_file(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + fifo.string() + "'\n");
    ::chmod(opener.c_str(), 0755);
    set_desktop_opener_for_testing(opener.string());

    auto r = shell().execute("open", dir.path().string(), "", "", kSwShowNormal);
    EXPECT_TRUE(r.ok());
    if (r.ok()) {
        EXPECT_EQ(read_fifo(fifo), dir.path().string());
    }
    r = shell().execute("open", "https://example.localhost/help", "", "", kSwShowNormal);
    EXPECT_TRUE(r.ok());
    if (r.ok()) {
        EXPECT_EQ(read_fifo(fifo), "https://example.localhost/help");
    }

    // A local target that does not exist, and a machine without an opener.
    r = shell().execute("open", (dir / "missing").string(), "", "", kSwShowNormal);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.last_error, 2u);
    // Without an opener the target is there but nothing opens it.
    set_desktop_opener_for_testing((dir / "no-opener").string());
    r = shell().execute("open", dir.path().string(), "", "", kSwShowNormal);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.last_error, 1155u);
    EXPECT_LE(r.value, 32);
    set_desktop_opener_for_testing("");
#endif
}

}  // namespace
}  // namespace brenvo
