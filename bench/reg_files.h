#pragma once
// Generated .reg files for the registry benchmarks, as reg.exe exports
// them (UTF-16LE with a byte-order mark, CRLF lines, long hex wrapped).
// No data of any real machine: names, texts and bytes come from a counter
// and a fixed seed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "platform/registry.h"

namespace brenvo::bench {

inline std::string utf16_file(const std::string& text) {
    const std::vector<std::uint8_t> body = utf8_to_utf16le_bytes(text, false);
    return std::string("\xFF\xFE") + std::string(body.begin(), body.end());
}

// A key's section with its values in the export's own notation.
inline std::string reg_section(RegistryRoot root, const std::string& path,
                               const std::vector<RegistryValue>& values) {
    RegistryTree tree;
    tree.path = path;
    tree.values = values;
    std::string text = format_registry_export(tree, root);
    return text.substr(text.find('['));
}

// Values as an export of installed programs holds them: mostly texts of a
// few dozen characters, some numbers, now and then binary data, an
// expandable path or a list.
class ValueMaker {
public:
    explicit ValueMaker(std::uint32_t seed = 20240601) : rng_(seed) {}

    RegistryValue next(int index) {
        const std::string name =
            kNames[index % std::size(kNames)] + std::to_string(index / std::size(kNames));
        switch (pick(10)) {
            case 0:
            case 1:
                return {name, regtype::kDword, reg_dword_data(static_cast<std::uint32_t>(rng_()))};
            case 2: {
                std::vector<std::uint8_t> bytes(16 + pick(48));
                for (auto& b : bytes) b = static_cast<std::uint8_t>(rng_());
                return {name, regtype::kBinary, bytes};
            }
            case 3:
                return {name, regtype::kExpandSz,
                        reg_sz_data("%ProgramFiles%\\Vendor " + std::to_string(pick(500)) + "\\bin\\tool" +
                                    std::to_string(index) + ".exe")};
            case 4:
                return {name, regtype::kMultiSz,
                        reg_multi_sz_data({"第一项 " + std::to_string(index), "second"})};
            default:
                return {name, regtype::kSz, reg_sz_data(text(20 + pick(50)))};
        }
    }

private:
    static constexpr const char* kNames[] = {
        "DisplayName",    "Publisher",     "InstallLocation", "UninstallString",
        "DisplayVersion", "EstimatedSize", "InstallDate",     "说明"};

    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    std::string text(std::uint32_t length) {
        static const char* const kParts[] = {"示例",  "程序", " Tool", " Suite",
                                             " 2024", "组件", " x64",  " Runtime"};
        std::string out;
        while (out.size() < length) out += kParts[pick(std::size(kParts))];
        return out;
    }

    std::mt19937 rng_;
};

// `values` values under HKEY_CURRENT_USER\Software\BrenvoBench, 1 to 20 to
// a key, in keys three levels deep. The UTF-8 text of the file.
inline std::string generated_values_text(int values, std::uint32_t seed = 20240601) {
    ValueMaker make(seed);
    std::mt19937 rng(seed + 1);
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    int made = 0;
    for (int key = 0; made < values; ++key) {
        const int count = std::min<int>(values - made, 1 + static_cast<int>(rng() % 20));
        std::vector<RegistryValue> list;
        for (int i = 0; i < count; ++i) list.push_back(make.next(made + i));
        const std::string path = "Software\\BrenvoBench\\Group" + std::to_string(key / 100) + "\\Vendor" +
                                 std::to_string(key / 10) + "\\Product" + std::to_string(key);
        text += reg_section(RegistryRoot::Hkcu, path, list);
        made += count;
    }
    return text;
}

// The install folder of Uninstall entry i (a Windows path).
inline std::string bench_app_folder(int i) {
    return std::string(i % 10 == 0 ? "C:\\Gone\\" : "C:\\Program Files\\") + "Bench App " + std::to_string(i);
}

// A GUID-shaped name from a counter.
inline std::string guid_of(std::uint32_t n, std::uint32_t salt) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012X}", n * 2654435761u + salt,
                  (n * 40503u) & 0xFFFF, (salt * 31u + n) & 0xFFFF, (n ^ salt) & 0xFFFF, n * 97u + salt);
    return buf;
}

// A tree shaped as HKEY_LOCAL_MACHINE\Software\Classes is: file extensions
// naming their program ids, program ids with their icon and open command,
// class ids with their server and threading model, interfaces and type
// libraries. About 8,100 keys and 2.2 MB as a UTF-16 export at the
// defaults. The UTF-8 text, sections only (no header).
inline std::string classes_sections(int extensions = 800, int progids = 500, int clsids = 800,
                                    int interfaces = 550) {
    const RegistryRoot m = RegistryRoot::Hklm64;
    const std::string classes = "Software\\Classes";
    std::string text = reg_section(m, classes, {});
    auto sz = [](const char* name, const std::string& v) {
        return RegistryValue{name, regtype::kSz, reg_sz_data(v)};
    };
    for (int i = 0; i < extensions; ++i) {
        const std::string ext = classes + "\\.x" + std::to_string(i);
        text += reg_section(m, ext,
                            {sz("", "Bench.File." + std::to_string(i % progids)),
                             sz("Content Type", "application/x-bench-" + std::to_string(i)),
                             sz("PerceivedType", i % 3 ? "document" : "text")});
        text += reg_section(m, ext + "\\OpenWithProgids",
                            {{"Bench.File." + std::to_string(i % progids), regtype::kNone, {}}});
    }
    for (int i = 0; i < progids; ++i) {
        const std::string id = classes + "\\Bench.File." + std::to_string(i);
        const std::string exe = "\"C:\\Program Files\\Bench\\Editor" + std::to_string(i % 40) + ".exe\"";
        text += reg_section(m, id,
                            {sz("", "示例文档 " + std::to_string(i)),
                             {"EditFlags", regtype::kDword, reg_dword_data(0x10000)}});
        text += reg_section(m, id + "\\DefaultIcon", {sz("", exe + ",1")});
        text += reg_section(m, id + "\\shell", {});
        text += reg_section(m, id + "\\shell\\open", {});
        text += reg_section(m, id + "\\shell\\open\\command", {sz("", exe + " \"%1\"")});
        text += reg_section(m, id + "\\CLSID", {sz("", guid_of(static_cast<std::uint32_t>(i), 1))});
    }
    for (int i = 0; i < clsids; ++i) {
        const std::string id = classes + "\\CLSID\\" + guid_of(static_cast<std::uint32_t>(i), 1);
        text += reg_section(m, id, {sz("", "Bench Component " + std::to_string(i))});
        text +=
            reg_section(m, id + "\\InprocServer32",
                        {{"", regtype::kExpandSz,
                          reg_sz_data("%SystemRoot%\\System32\\benchcomp" + std::to_string(i % 90) + ".dll")},
                         sz("ThreadingModel", i % 2 ? "Both" : "Apartment")});
        text += reg_section(m, id + "\\ProgID", {sz("", "Bench.File." + std::to_string(i % progids))});
    }
    for (int i = 0; i < interfaces; ++i) {
        const std::string id = classes + "\\Interface\\" + guid_of(static_cast<std::uint32_t>(i), 7);
        text += reg_section(m, id, {sz("", "IBench" + std::to_string(i))});
        text += reg_section(m, id + "\\ProxyStubClsid32",
                            {sz("", guid_of(static_cast<std::uint32_t>(i % 50), 1))});
    }
    return text;
}

// Uninstall entries `first` to `first + count - 1`, every third one the
// user's and the others under HKEY_LOCAL_MACHINE (the view is the import's),
// a tenth of them left behind by programs that are gone: their folder under
// C:\Gone, which nobody makes. Sections only.
inline std::string uninstall_sections(int first, int count) {
    std::mt19937 rng(static_cast<std::uint32_t>(first) + 7);
    std::string text;
    for (int i = first; i < first + count; ++i) {
        const RegistryRoot root = i % 3 == 2 ? RegistryRoot::Hkcu : RegistryRoot::Hklm64;
        const std::string folder = bench_app_folder(i);
        auto sz = [](const char* name, const std::string& v) {
            return RegistryValue{name, regtype::kSz, reg_sz_data(v)};
        };
        text += reg_section(
            root, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BenchApp" + std::to_string(i),
            {sz("DisplayName", "示例应用 " + std::to_string(i)),
             sz("Publisher", "Bench Vendor " + std::to_string(i % 37)),
             sz("DisplayVersion", std::to_string(1 + i % 9) + "." + std::to_string(rng() % 100)),
             sz("InstallLocation", folder),
             sz("UninstallString", "\"" + folder + "\\uninstall.exe\""),
             sz("InstallDate",
                "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "15"),
             {"EstimatedSize", regtype::kDword, reg_dword_data(1000 + rng() % 500000)}});
    }
    return text;
}

}  // namespace brenvo::bench
