#include "backend/startup/startup_programs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brenvo {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The files a startup command runs: its program, what a host program runs
// for it, and every argument that is an absolute path.
TEST(CommandProgramTexts, HostsAndArguments) {
    const struct {
        const char* command;
        std::vector<std::string> runs;
    } cases[] = {
        {"\"C:\\A B\\a.exe\" /min", {"C:\\A B\\a.exe"}},
        {"rundll32.exe \"C:\\P F\\s\\sync.dll\",Start", {"rundll32.exe", "C:\\P F\\s\\sync.dll"}},
        {"C:\\Windows\\System32\\rundll32.exe C:\\P F\\s\\sync.dll,Start", {"C:\\P F\\s\\sync.dll"}},
        {"rundll32 C:\\s\\a,b.dll,Start", {"C:\\s\\a", "C:\\s\\a,b.dll"}},
        {"regsvr32.exe /s /n /i:user \"C:\\P\\x.ocx\"", {"C:\\P\\x.ocx"}},
        {"regsvr32 /s lib.dll", {"lib.dll"}},
        {"wscript.exe //B //Nologo run.vbs /x", {"run.vbs"}},
        {"CScript.EXE //E:vbscript \"%APPDATA%\\v\\r.vbs\"", {"%APPDATA%\\v\\r.vbs"}},
        {"cscript //Nologo job.vbs", {"job.vbs"}},
        {"mshta.exe \"C:\\h\\app.hta\"", {"C:\\h\\app.hta"}},
        {"mshta app.hta", {"app.hta"}},
        {"cmd /c \"C:\\b\\start.bat\" arg", {"C:\\b\\start.bat"}},
        {"cmd.exe /Q /C rundll32 \"C:\\P F\\s.dll\",Run", {"C:\\P F\\s.dll"}},
        {"cmd /k start \"\" \"C:\\P F\\app.exe\"", {"C:\\P F\\app.exe"}},
        {"cmd /K start.bat", {"start.bat"}},
        {"cmd /r job.bat", {"job.bat"}},
        {"cmd /c start \"Title\" wscript //B job.vbs", {"job.vbs"}},
        {"powershell.exe -NoProfile -ExecutionPolicy Bypass -File \"C:\\s\\job.ps1\"", {"C:\\s\\job.ps1"}},
        {"powershell -f job.ps1", {"job.ps1"}},
        {"pwsh job.ps1 -x", {"job.ps1"}},
        {"powershell -Command \"& 'C:\\P F\\j.ps1' -q\"", {"C:\\P F\\j.ps1"}},
        {"javaw.exe -Xmx1g -jar \"C:\\J\\app.jar\" --nogui", {"C:\\J\\app.jar"}},
        {"java -jar app.jar", {"app.jar"}},
        {"JAVAW -Xmx1g -JAR app.jar", {"app.jar"}},
        {"agent.exe --data=\"C:\\D\\x\" /log:C:\\L\\a.log \"\\\\srv\\share\\c.ini\"",
         {"agent.exe", "C:\\D\\x", "C:\\L\\a.log", "\\\\srv\\share\\c.ini"}},
        {"tool.exe %LOCALAPPDATA%\\T\\cfg.ini", {"%LOCALAPPDATA%\\T\\cfg.ini"}},
        {"tool.exe C:/T/cfg.ini --log=d:/t/a.log", {"C:/T/cfg.ini", "d:/t/a.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<std::string> got = command_program_texts(c.command);
        for (const std::string& r : c.runs) EXPECT_THAT(got, Contains(r));
    }
    // What a host does not run, and words that are no paths, are not taken.
    EXPECT_THAT(command_program_texts("regsvr32 /s lib.dll"), Not(Contains("/s")));
    EXPECT_THAT(command_program_texts("wscript //B run.vbs"), Not(Contains("//B")));
    EXPECT_THAT(command_program_texts("app.exe relative\\cfg.ini"), Not(Contains("relative\\cfg.ini")));
    EXPECT_THAT(command_program_texts("powershell -ExecutionPolicy Bypass -File j.ps1"),
                Not(Contains("Bypass")));
    EXPECT_TRUE(command_program_texts("   ").empty());
    // Commands nested without end stop: nothing grows past a few levels.
    std::string nested = "x.exe";
    for (int i = 0; i < 40; ++i) nested = "cmd /c " + nested;
    EXPECT_LT(command_program_texts(nested).size(), 10u);
}

}  // namespace
}  // namespace brenvo
