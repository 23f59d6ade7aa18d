#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/unicode.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support.h"
#include "test_paths.h"
#include "unit/clean/registry_machine.h"

namespace brenvo {
namespace {

using test::files_below;
using test::read_file;
using test::RegistryMachine;
using test::utf16_file_text;
using test::write_file;
using testing::HasSubstr;

// ---- The export tool ---------------------------------------------------

class RegExportTool : public RegistryMachine {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "these check this machine's stand-in for reg.exe "
                        "(src/stand_in_programs/reg_export.cpp); Windows "
                        "runs its own reg.exe, which the clean cases above export with";
#endif
    }
    // An administrator's run with `elevated`, else a standard user's.
    ProcessResult reg(std::vector<std::string> args, bool elevated = false) {
        auto outcome = run_process(
            ProcessStart{"reg.exe", std::move(args), {{kElevatedEnvName, elevated ? "1" : "0"}}, {}});
        EXPECT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        return std::get<ProcessResult>(outcome);
    }
};

TEST_F(RegExportTool, EveryValueTypeMatchesTheReferenceFile) {
    auto key = create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Brenvo Test\\Export").value;
    ASSERT_EQ(key.set_string("", "默认值 \"引号\" \\反斜杠"), 0);
    ASSERT_EQ(key.set_string("Name \"quoted\" \\ back", "plain"), 0);
    ASSERT_EQ(key.set_string("Empty", ""), 0);
    ASSERT_EQ(key.set_dword("Count", 123456), 0);
    ASSERT_EQ(key.set_value("Big", regtype::kQword, reg_qword_data(0x0123456789abcdefULL)), 0);
    ASSERT_EQ(key.set_value("Path", regtype::kExpandSz, reg_sz_data("%SystemRoot%\\x")), 0);
    ASSERT_EQ(key.set_value("Lines", regtype::kMultiSz, reg_multi_sz_data({"一", "two"})), 0);
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < 40; ++i) blob.push_back(static_cast<std::uint8_t>(i));
    ASSERT_EQ(key.set_value("Blob", regtype::kBinary, blob), 0);
    ASSERT_EQ(key.set_value("EmptyBlob", regtype::kBinary, {}), 0);
    ASSERT_EQ(key.set_value("None", regtype::kNone, {}), 0);
    ASSERT_EQ(key.set_value("BigEndian", regtype::kDwordBigEndian, {0, 0, 0, 0x2a}), 0);
    ASSERT_EQ(key.set_value("Multiline", regtype::kSz, reg_sz_data("a\r\nb")), 0);
    ASSERT_EQ(key.create_subkey("b-sub").error, 0);
    ASSERT_EQ(key.create_subkey("A-Sub").value.set_dword("x", 1), 0);
    ASSERT_EQ(key.create_subkey("A-Sub\\Deep").value.set_string("", "深"), 0);

    const auto out = dir_ / "out" / "export.reg";
    std::filesystem::create_directories(out.parent_path());
    ProcessResult r = reg({"export", "HKCU\\Software\\Brenvo Test\\Export", out.string(), "/y"});
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_EQ(r.stdout_bytes, "操作成功完成。\n");
    const std::string reference = std::string(test_paths::fixtures_dir) + "/every_value_type.reg";
    EXPECT_EQ(utf16_file_text(out), utf16_file_text(reference));
    EXPECT_EQ(read_file(out), read_file(reference));
}

TEST_F(RegExportTool, FailuresLeaveTheFileAlone) {
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hklm32, "Software\\Only32").value.set_dword("v", 3),
              0);
    const auto out = dir_ / "backup.reg";
    write_file(out, "earlier backup");
    // Larger than any .reg file an import reads (1 GiB), and not read:
    // sparse, it takes no disk.
    const auto huge = dir_ / "huge.reg";
    write_file(huge, "");
#ifndef _WIN32
    ASSERT_EQ(::truncate(huge.c_str(), (1ll << 30) + 1), 0);
#endif
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", huge.string()},
         "错误: 无法打开 " + huge.string() + "：文件或目录损坏且无法读取。 (os error 1392)\n"},
        {{"export", "HKCU\\Software\\Missing", out.string(), "/y"}, "错误: 系统找不到指定的注册表项或值。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/y"}, "错误: 系统找不到指定的注册表项或值。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/reg:32"},
         "错误: 文件已存在，未指定 /y 时不覆盖。\n"},
        {{"export", "HKCR\\x", out.string(), "/y"}, "错误: 无效项名。\n"},
        {{"export", "HKCU\\Software"}, "错误: 无效语法。\n键入 \"REG EXPORT /?\" 了解用法信息。\n"},
        {{"import", out.string()}, "错误: 无法导入 " + out.string() + "：第 1 行：不是注册表文件\n"},
        {{"import"}, "错误: 无效语法。\n键入 \"REG IMPORT /?\" 了解用法信息。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/y", "/reg:32", "/reg:64"},
         "错误: 无效语法。\n键入 \"REG EXPORT /?\" 了解用法信息。\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = reg(c.args);
        EXPECT_EQ(r.exit_code, 1u) << c.args[1];
        EXPECT_EQ(r.stderr_bytes, c.err) << c.args[1];
        EXPECT_EQ(read_file(out), "earlier backup");
    }
    // The 32-bit view only with its switch; then the file is replaced.
    ProcessResult r = reg({"EXPORT", "hkey_local_machine\\software\\only32", out.string(), "/Y", "/REG:32"});
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_THAT(utf16_file_text(out),
                HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\Only32]\r\n\"v\"=dword:00000003"));
    // A folder that does not exist is the system's error, not a missing key.
    r = reg({"export", "HKLM\\Software\\Only32", (dir_ / "no" / "such" / "x.reg").string(), "/y", "/reg:32"});
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_THAT(r.stderr_bytes, HasSubstr("(os error"));
    EXPECT_TRUE(files_below(dir_ / "no").empty());
}

// The keys of an export, each with its value lines sorted: two exports that
// differ only in the order of values read the same.
std::vector<std::string> keys_modulo_value_order(const std::string& text) {
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::string head;
    auto flush = [&] {
        if (head.empty()) return;
        std::sort(values.begin(), values.end());
        std::string key = head;
        for (const auto& v : values) key += "\n" + v;
        keys.push_back(key);
        values.clear();
    };
    std::size_t start = 0;
    std::string value;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (!line.empty() && line.front() == '[') {
            flush();
            head = line;
        } else if (!line.empty()) {
            value += line;  // a wrapped value stays one entry with its breaks
            if (line.back() != '\\') {
                values.push_back(value);
                value.clear();
            } else {
                value += "\n";
            }
        }
    }
    flush();
    return keys;
}

TEST_F(RegExportTool, FixtureFilesRoundTripThroughImportAndExport) {
    std::vector<std::filesystem::path> fixtures;
    for (const auto& e : std::filesystem::recursive_directory_iterator(test_paths::fixtures_dir))
        if (e.path().extension() == ".reg") fixtures.push_back(e.path());
    ASSERT_FALSE(fixtures.empty());
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.string());
        const std::string reference = utf16_file_text(fixture);
        // The export names its top key first.
        const std::size_t open = reference.find('[');
        const std::string top = reference.substr(open + 1, reference.find(']', open) - open - 1);
        ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
        ProcessResult r = reg({"import", fixture.string()}, true);  // a file may hold machine keys
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        EXPECT_EQ(r.stdout_bytes, "操作成功完成。\n");
        const auto out = dir_ / "round-trip.reg";
        r = reg({"export", top, out.string(), "/y"});
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        EXPECT_EQ(keys_modulo_value_order(utf16_file_text(out)), keys_modulo_value_order(reference));
    }
}

TEST_F(RegExportTool, ImportReadsEveryEncodingAndDeletionAndWritesNothingForABadLine) {
    auto utf16 = [](const std::string& text) {
        std::vector<std::uint8_t> b = utf8_to_utf16le_bytes(text, false);
        return std::string("\xFF\xFE") + std::string(b.begin(), b.end());
    };
    const std::string body5 =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Imp]\r\n"
        "\"名称\"=\"值 \\\"q\\\" \\\\ x\"\r\n"
        "; a comment\r\n"
        "\"Count\"=dword:2a\r\n"
        "\"Path\"=hex(2):25,00,41,00,25,00,\\\r\n"
        "  00,00\r\n"
        "\"Gone\"=-\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Imp\\Old]\r\n"
        "\"ignored\"=\"after a deletion\"\r\n";
    // REGEDIT4 in the ANSI code page (GBK: "名称" is c3 fb b3 c6, "中" d6 d0),
    // its text hex data in single bytes.
    const std::string ansi4 =
        "REGEDIT4\n\n[HKCU\\Software\\Imp]\n\"\xC3\xFB\xB3\xC6\"=\"\xD6\xD0\"\n\"Path\"=hex(2):25,41,25,00\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string name_text;  // what "名称" holds afterwards
    } cases[] = {
        {"UTF-16LE", utf16(body5), "值 \"q\" \\ x"},
        {"UTF-8", body5, "值 \"q\" \\ x"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + body5, "值 \"q\" \\ x"},
        {"REGEDIT4, ANSI", ansi4, "中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
        auto key = create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Imp").value;
        ASSERT_EQ(key.set_string("Gone", "x"), 0);
        ASSERT_EQ(key.create_subkey("Old\\Deeper").error, 0);
        write_file(dir_ / "in.reg", c.bytes);
        ProcessResult r = reg({"IMPORT", (dir_ / "in.reg").string()});
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        auto text = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "名称");
        ASSERT_EQ(text.error, 0);
        EXPECT_EQ(text.value.type, regtype::kSz);
        EXPECT_EQ(text.value.data, reg_sz_data(c.name_text));
        auto path = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Path");
        ASSERT_EQ(path.error, 0);
        EXPECT_EQ(path.value.type, regtype::kExpandSz);
        EXPECT_EQ(path.value.data, reg_sz_data("%A%"));
        if (std::string(c.what) != "REGEDIT4, ANSI") {
            auto count = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Count");
            EXPECT_EQ(count.value.data, reg_dword_data(42));
            EXPECT_EQ(store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Gone").error,
                      oserr::kFileNotFound);
            EXPECT_EQ(store_->check_key(RegistryRoot::Hkcu, "Software\\Imp\\Old", RegistryAccess::Read),
                      oserr::kFileNotFound);
            EXPECT_EQ(store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "ignored").error,
                      oserr::kFileNotFound);
        }
    }

    // One bad line anywhere: nothing of the file is written.
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
    const std::pair<std::string, std::string> bad[] = {
        {"\"Count\"=dword:123456789\r\n", "第 4 行：dword 值应为 1 到 8 位十六进制数"},
        {"\"Blob\"=hex:0g\r\n", "第 4 行：十六进制数据无效"},
        {"\"Open=\"x\r\n", "第 4 行：值名后缺少等号"},
        {"[HKEY_CLASSES_ROOT\\x]\r\n", "第 4 行：无效项名：HKEY_CLASSES_ROOT\\x"},
    };
    for (const auto& [line, why] : bad) {
        write_file(dir_ / "bad.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\Software\\Half]\r\n" + line);
        ProcessResult r = reg({"import", (dir_ / "bad.reg").string()});
        EXPECT_EQ(r.exit_code, 1u) << line;
        EXPECT_EQ(r.stderr_bytes, "错误: 无法导入 " + (dir_ / "bad.reg").string() + "：" + why + "\n");
        EXPECT_EQ(store_->check_key(RegistryRoot::Hkcu, "Software\\Half", RegistryAccess::Read),
                  oserr::kFileNotFound)
            << line;
    }
    // The machine's keys take changes only from an elevated process.
    write_file(
        dir_ / "machine.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\M]\r\n\"v\"=\"1\"\r\n");
    ProcessResult r = reg({"import", (dir_ / "machine.reg").string(), "/reg:32"});
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_THAT(r.stderr_bytes, HasSubstr("拒绝访问。"));
    r = reg({"import", (dir_ / "machine.reg").string(), "/reg:32"}, true);
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_EQ(store_->query_value(RegistryRoot::Hklm32, "Software\\M", "v").value.data, reg_sz_data("1"));
    EXPECT_EQ(store_->check_key(RegistryRoot::Hklm64, "Software\\M", RegistryAccess::Read),
              oserr::kFileNotFound);
}

}  // namespace
}  // namespace brenvo
